/*
 * Paints circles into small square textures and shares each one among circles that look alike. A
 * size and colours become a key, the key alone decides what is painted, and the cache is searched
 * by that key. The cache holds weak references, so a texture lives only while a caller keeps the
 * shared pointer it was given.
 */
#include "CirclePictures.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGTexture>
#include <QtMath>

#include <cmath>

namespace {

// Twice the scene size, a power of two, within bounds that keep a picture small whatever a peer asks for.
constexpr int detail = 2;
constexpr int smallestSide = 8;
constexpr int largestSide = 256;

} // namespace

CirclePictures::Look CirclePictures::look(qreal diameter, qreal outlineWidth, const QColor& fill,
                                          const QColor& outline)
{
    Look look;
    look.fill = fill.rgba();
    look.outline = outline.rgba();
    const qreal wanted = qBound<qreal>(smallestSide, std::ceil(detail * diameter), largestSide);
    // qNextPowerOfTwo gives a power strictly greater than its argument, so 1 is taken off to let
    // an exact power stay: a diameter of 16 wants 32 and gets 32, while 20 wants 40 and gets 64.
    look.side = qBound(smallestSide, int(qNextPowerOfTwo(quint32(wanted) - 1)), largestSide);
    const qreal scale = diameter > 0 ? look.side / diameter : 0;
    // The outline grows with the picture: at diameter 20 and side 64 the scale is 3.2, so a width
    // of 1.5 becomes 5 pixels. A diameter of 0 gives scale 0 and no outline.
    look.outlineWidth = qBound(0, qRound(qMax<qreal>(0, outlineWidth) * scale), look.side);
    return look;
}

QImage CirclePictures::picture(const Look& look)
{
    QImage picture(look.side, look.side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF whole(0, 0, look.side, look.side);
    const qreal outline = look.outlineWidth;
    // Outlines from opposite edges meet here and leave no room for fill, so the whole disc takes
    // the outline colour.
    if (2 * outline >= look.side) {
        painter.setBrush(QColor::fromRgba(look.outline));
        painter.drawEllipse(whole);
        return picture;
    }
    painter.setBrush(QColor::fromRgba(look.fill));
    painter.drawEllipse(whole);
    if (outline > 0) {
        // The outline replaces the fill beneath it, as a see-through outline must not show the fill.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(QPen(QColor::fromRgba(look.outline), outline));
        painter.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the path is inset by half the outline: at width 5 it runs
        // 2.5 pixels inside the edge and the stroke stays within the picture.
        painter.drawEllipse(whole.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2));
    }
    return picture;
}

QSharedPointer<QSGTexture> CirclePictures::texture(QQuickWindow* window, const Look& look)
{
    QSharedPointer<QSGTexture> texture = m_textures.value(look).toStrongRef();
    if (texture)
        return texture;
    texture.reset(window->createTextureFromImage(picture(look)));
    m_textures.insert(look, texture);
    // Sweeping only after the cache has outgrown twice its last swept size keeps the cost per
    // insert low: after a sweep that leaves 100 entries, the next comes at 217.
    if (m_textures.size() > 2 * m_sizeAfterForgetting + 16)
        forgetUnused();
    return texture;
}

void CirclePictures::forgetUnused()
{
    for (auto entry = m_textures.begin(); entry != m_textures.end();) {
        if (entry->isNull())
            entry = m_textures.erase(entry);
        else
            ++entry;
    }
    m_sizeAfterForgetting = m_textures.size();
}

uint qHash(const CirclePictures::Look& look, uint seed)
{
    // Hashes the same four fields that operator== compares, so equal looks find the same entry.
    return qHash(qMakePair(qMakePair(look.fill, look.outline), qMakePair(look.side, look.outlineWidth)), seed);
}
