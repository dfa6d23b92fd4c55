#include "DebugTextLook.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

// A text of any length costs at most this many picture pixels a side.
constexpr int largestSide = 2048;

} // namespace

void DebugTextLook::apply(const QVariantMap& data)
{
    const auto given = [&data](const char* key, const auto& take) {
        const auto value = data.constFind(QLatin1String(key));
        if (value != data.constEnd())
            take(*value);
    };
    given("text", [this](const QVariant& value) { m_text = value.toString(); });
    given("color", [this](const QVariant& value) { m_color = QColor(value.toString()); });
    given("horizontalAlignment", [this](const QVariant& value) { m_alignment = value.toInt(); });
    given("font.pixelSize", [this](const QVariant& value) {
        if (value.toInt() > 0)
            m_font.setPixelSize(value.toInt());
    });
    given("font.bold", [this](const QVariant& value) { m_font.setBold(value.toBool()); });
    given("font.italic", [this](const QVariant& value) { m_font.setItalic(value.toBool()); });
    given("font.family", [this](const QVariant& value) { m_font.setFamily(value.toString()); });
}

QSizeF DebugTextLook::size() const
{
    const QFontMetricsF metrics(m_font);
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    qreal width = 0;
    for (const QString& line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    return QSizeF(std::ceil(width), std::ceil(lines.size() * metrics.height()));
}

QImage DebugTextLook::picture(qreal detail) const
{
    const QSizeF scene = size();
    if (scene.isEmpty())
        return QImage();
    const qreal scale = qMin(detail, largestSide / qMax(scene.width(), scene.height()));
    QImage picture(qCeil(scene.width() * scale), qCeil(scene.height() * scale), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.scale(scale, scale);
    painter.setFont(m_font);
    painter.setPen(m_color);
    const int horizontal = m_alignment & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
    painter.drawText(QRectF(QPointF(0, 0), scene), (horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignTop, m_text);
    return picture;
}
