#include "MapPictures.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSGTexture>

#include <cmath>

namespace {

const QString labelCharacters = QStringLiteral("0123456789-");

// The cells of the label characters side by side, each wide enough for the widest, with a pixel to spare on
// either side for antialiased edges.
struct DigitCells
{
    QFont font = QGuiApplication::font();
    QFontMetricsF metrics{font};
    qreal cellWidth = 0;
    qreal height = std::ceil(metrics.height());
    QVector<qreal> advances;

    DigitCells()
    {
        for (const QChar c : labelCharacters) {
            advances << metrics.horizontalAdvance(c);
            cellWidth = std::max(cellWidth, std::ceil(advances.last()) + 2);
        }
    }
};

const DigitCells& digitCells()
{
    static const DigitCells cells;
    return cells;
}

QImage digitsPicture()
{
    const DigitCells& cells = digitCells();
    QImage picture(int(cells.cellWidth) * labelCharacters.size(), int(cells.height),
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(cells.font);
    painter.setPen(Qt::black);
    for (int i = 0; i < labelCharacters.size(); ++i)
        painter.drawText(QPointF(i * cells.cellWidth + 1, cells.metrics.ascent()), labelCharacters.at(i));
    return picture;
}

QImage manualSquarePicture()
{
    // Drawn as a 120 pixels square with a border of 5, inside the edge, rounded by 5.
    QImage picture(120, 120, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::blue, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(2.5, 2.5, 115, 115), 2.5, 2.5);
    return picture;
}

QMutex registryMutex;
QHash<QQuickWindow*, MapPictures*>& registry()
{
    static QHash<QQuickWindow*, MapPictures*> pictures;
    return pictures;
}

} // namespace

MapPictures& MapPictures::of(QQuickWindow* window)
{
    QMutexLocker lock(&registryMutex);
    MapPictures*& pictures = registry()[window];
    if (!pictures) {
        pictures = new MapPictures(window);
        // The textures belong to the scene graph: they go with it, on its thread, and at the latest with the
        // window, whose address a later window may take.
        const auto release = [window] {
            QMutexLocker lock(&registryMutex);
            delete registry().take(window);
        };
        QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window, release, Qt::DirectConnection);
        QObject::connect(window, &QObject::destroyed, release);
    }
    return *pictures;
}

MapPictures::MapPictures(QQuickWindow* window)
    : m_window(window)
{
}

MapPictures::~MapPictures()
{
    qDeleteAll(m_textures);
}

QSGTexture* MapPictures::texture(const QString& key, const std::function<QImage()>& picture)
{
    QSGTexture*& texture = m_textures[key];
    if (!texture) {
        texture = m_window->createTextureFromImage(picture());
        texture->setFiltering(QSGTexture::Linear);
    }
    return texture;
}

QSGTexture* MapPictures::resource(const QString& name)
{
    return texture(name, [name] { return QImage(QLatin1Char(':') + name); });
}

QSGTexture* MapPictures::manualSquare()
{
    return texture(QStringLiteral("*manualSquare"), manualSquarePicture);
}

QSGTexture* MapPictures::digits()
{
    return texture(QStringLiteral("*digits"), digitsPicture);
}

QVector<MapPictures::Glyph> MapPictures::layOut(const QString& text)
{
    const DigitCells& cells = digitCells();
    QVector<Glyph> glyphs;
    qreal pen = 0;
    for (const QChar c : text) {
        const int index = labelCharacters.indexOf(c);
        if (index < 0)
            continue;
        glyphs.append({QRectF(index * cells.cellWidth, 0, cells.cellWidth, cells.height),
                       QRectF(pen - 1, 0, cells.cellWidth, cells.height)});
        pen += cells.advances.at(index);
    }
    return glyphs;
}

QSizeF MapPictures::labelSize(const QString& text)
{
    const DigitCells& cells = digitCells();
    qreal width = 0;
    for (const QChar c : text) {
        const int index = labelCharacters.indexOf(c);
        if (index >= 0)
            width += cells.advances.at(index);
    }
    return QSizeF(width, cells.height);
}
