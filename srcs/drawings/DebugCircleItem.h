#pragma once

#include "CircleDebugObject.h"
#include "CirclePictures.h"
#include "DebugDrawingItem.h"

#include <QColor>

/// A circle drawing on the map: a disc of the fill colour with an outline inside its edge, drawn from a picture
/// that all circles of the same look share.
class DebugCircleItem : public DebugDrawingItem
{
    Q_OBJECT
    Q_PROPERTY(QObject* debugCircleData READ drawing CONSTANT)
    Q_PROPERTY(QColor color READ color NOTIFY lookChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY lookChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth NOTIFY lookChanged)
    Q_PROPERTY(qreal radius READ radius NOTIFY lookChanged)
public:
    DebugCircleItem(CircleDebugObject* circle, DebugDrawingsLayer* layer);

    /// The rectangle of the circle's item, the square about the circle, in the map's scene.
    static QRectF rectOf(const CircleDebugObject& circle);

    CircleDebugObject* drawing() const { return m_circle; }
    QColor color() const { return m_color; }
    QColor borderColor() const { return m_borderColor; }
    qreal borderWidth() const { return m_borderWidth; }
    qreal radius() const { return width() / 2; }

signals:
    void lookChanged();

protected:
    void sync() override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;

private:
    CircleDebugObject* const m_circle;
    QColor m_color;
    QColor m_borderColor;
    qreal m_borderWidth = 0;
    // The look of the picture that the item's node shows; the scene graph reads and writes it while it takes in the
    // item.
    CirclePictures::Look m_shownLook;
};
