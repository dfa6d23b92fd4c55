#include "DebugTextLook.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace {

// A text of any length costs at most this many picture pixels a side.
constexpr int largestSide = 2048;
// Letters five metres tall on the map (a hundred scene pixels a metre): more than any label in a hall needs. A larger
// size would only ask for a giant picture of each text.
constexpr int largestPixelSize = 500;

// The lines laid out as the map's other texts are: unhinted advances, one line per line break, none wrapped.
void layOut(QTextLayout& layout)
{
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

QString plainLines(QString text)
{
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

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
            m_font.setPixelSize(qMin(value.toInt(), largestPixelSize));
    });
    given("font.bold", [this](const QVariant& value) { m_font.setBold(value.toBool()); });
    given("font.italic", [this](const QVariant& value) { m_font.setItalic(value.toBool()); });
    given("font.family", [this](const QVariant& value) { m_font.setFamily(value.toString()); });
}

QSizeF DebugTextLook::size() const
{
    QTextLayout layout(plainLines(m_text), m_font);
    layOut(layout);
    const QRectF bounds = layout.boundingRect();
    return QSizeF(std::ceil(bounds.width()), std::ceil(bounds.height()));
}

QImage DebugTextLook::picture(qreal detail) const
{
    QTextLayout layout(plainLines(m_text), m_font);
    layOut(layout);
    const QRectF bounds = layout.boundingRect();
    const QSizeF scene(std::ceil(bounds.width()), std::ceil(bounds.height()));
    if (scene.isEmpty())
        return QImage();
    const qreal scale = qMin(detail, largestSide / qMax(scene.width(), scene.height()));
    QImage picture(qCeil(scene.width() * scale), qCeil(scene.height() * scale), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setPen(m_color);
    // Lines shorter than the longest stand where the alignment puts them.
    const qreal share = m_alignment & Qt::AlignRight ? 1 : m_alignment & Qt::AlignHCenter ? 0.5 : 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        line.draw(&painter, QPointF(share * (scene.width() - line.naturalTextWidth()), 0));
    }
    return picture;
}
