#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

/// What a text drawing shows and how: the text, always plain, its font, colour and the alignment of its lines.
/// A document sets only these; any other key of its data is skipped.
class DebugTextLook
{
public:
    /// Takes the look's keys that the data names; the others keep their values.
    void apply(const QVariantMap& data);

    QString text() const { return m_text; }
    QFont font() const { return m_font; }
    QColor color() const { return m_color; }
    int horizontalAlignment() const { return m_alignment; }
    /// The size the text takes, in scene pixels.
    QSizeF size() const;
    /// The text drawn at `detail` picture pixels a scene pixel, within a bounded picture.
    QImage picture(qreal detail) const;

    bool operator==(const DebugTextLook& other) const
    {
        return m_text == other.m_text && m_font == other.m_font && m_color == other.m_color
            && m_alignment == other.m_alignment;
    }
    bool operator!=(const DebugTextLook& other) const { return !(*this == other); }

private:
    QString m_text;
    QFont m_font;
    QColor m_color = QColor(Qt::blue);
    int m_alignment = Qt::AlignLeft;
};
