/*
 * Paints a robot's picture in layers, the optional shadow first, then the coloured disc and the
 * top view, using scene coordinates on an enlarged canvas.
 */
#include "RobotBodyImageProvider.h"

#include <QColor>
#include <QPainter>

namespace {

// Scene pixels: the body's disc, the room around it and the shadow's picture, which is drawn 3 pixels down and
// right of the body's centre in the body's own (turning) frame.
constexpr int bodySize = 45;
constexpr int margin = 13;
constexpr int pictureSize = bodySize + 2 * margin;
constexpr int shadowSize = 65;
constexpr int shadowOffset = 3;
constexpr int detail = 4;

} // namespace

RobotBodyImageProvider::RobotBodyImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage RobotBodyImageProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    const QString colorName = id.section(QLatin1Char('/'), 0, 0);
    // An id of "red/shadow" gives colour red with a shadow; any other text after the first slash
    // gives none.
    const bool shadow = id.section(QLatin1Char('/'), 1) == QLatin1String("shadow");
    // The requested size is ignored: 71 scene pixels times 4 give 284 pixels per side.
    QImage picture(pictureSize * detail, pictureSize * detail, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(detail, detail);
    const QRectF body(margin, margin, bodySize, bodySize);
    if (shadow) {
        // Gives 13 + 3 - 10 = 6, so the shadow ends at 6 + 65 = 71, exactly the picture's edge.
        const double shadowCorner = margin + shadowOffset - (shadowSize - bodySize) / 2.0;
        painter.drawImage(QRectF(shadowCorner, shadowCorner, shadowSize, shadowSize),
                          QImage(QStringLiteral(":/robotshadow")));
    }
    const QColor color(colorName);
    painter.setPen(Qt::NoPen);
    // An unknown colour name leaves the disc invisible.
    painter.setBrush(color.isValid() ? color : QColor(Qt::transparent));
    painter.drawEllipse(body);
    painter.drawImage(body, QImage(QStringLiteral(":/korvellatop")));
    painter.end();
    if (size)
        *size = picture.size();
    return picture;
}
