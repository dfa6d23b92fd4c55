#pragma once

#include "DebugDrawingItem.h"
#include "DebugTextLook.h"
#include "TextDebugObject.h"

/// A text drawing on the map, drawn from a picture of its own that is made again when the text's look changes or the
/// map's zoom asks for another resolution.
class DebugTextItem : public DebugDrawingItem
{
    Q_OBJECT
    Q_PROPERTY(QObject* debugTextData READ drawing CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY lookChanged)
    Q_PROPERTY(QFont font READ font NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color NOTIFY lookChanged)
    Q_PROPERTY(int horizontalAlignment READ horizontalAlignment NOTIFY lookChanged)
    /// Always plain text: whatever a robot sends is shown as written, never as markup.
    Q_PROPERTY(int textFormat READ textFormat CONSTANT)
public:
    DebugTextItem(TextDebugObject* text, DebugDrawingsLayer* layer);

    TextDebugObject* drawing() const { return m_drawing; }
    QString text() const { return m_look.text(); }
    QFont font() const { return m_look.font(); }
    QColor color() const { return m_look.color(); }
    int horizontalAlignment() const { return m_look.horizontalAlignment(); }
    int textFormat() const { return Qt::PlainText; }
    /// The picture's pixels a scene pixel: fewer where the map's zoom shows the text smaller than the scene's size.
    qreal pictureDetail() const;
    /// Makes the picture again when the map's zoom asks for another resolution of it.
    void followView();

signals:
    void lookChanged();

protected:
    void sync() override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;

private:
    TextDebugObject* const m_drawing;
    DebugTextLook m_look;
    bool m_pictureOutdated = true;
    qreal m_shownShare = 1;
};
