/*
 * Gives a layer's markers their common behaviour: an upright label, clicks, culling and removal.
 * The map's turn is read from the layer when drawing, so a change there only needs a redraw.
 * Clicks, culling and removal are handed to the layer, which is held by reference and must outlive
 * the marker.
 */
#include "EntryMarker.h"

#include "EntryMarkerLayer.h"
#include "MapPictures.h"

#include <QPolygonF>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

EntryMarker::EntryMarker(EntryMarkerLayer& layer, QObject* entry)
    : ShownContentItem(&layer)
    , m_layer(layer)
    , m_entryKey(entry)
{
    setClickable(layer.clickable());
}

void EntryMarker::setPoseManipulationEnabled(bool enabled)
{
    if (enabled == m_poseManipulationEnabled)
        return;
    m_poseManipulationEnabled = enabled;
    emit poseManipulationEnabledChanged();
}

void EntryMarker::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    update();
    emit labelChanged();
}

QRectF EntryMarker::labelRectIn(QQuickItem* item) const
{
    const QSizeF size = MapPictures::labelSize(m_label);
    const QRectF rect(labelPosition(size), size);
    const QMatrix4x4 turn = upright(QPointF(width() / 2, height() / 2));
    QPolygonF corners;
    // The label may lie at an angle in the target's coordinates, so all four corners are mapped
    // and the box around them is returned, which can be larger than the label.
    for (const QPointF& corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        const QPointF own = turn.map(corner);
        corners << (item ? mapToItem(item, own) : mapToScene(own));
    }
    return corners.boundingRect();
}

void EntryMarker::layerChanged()
{
    redraw();
}

void EntryMarker::setClickable(bool clickable)
{
    setAcceptedMouseButtons(clickable ? Qt::LeftButton : Qt::NoButton);
}

void EntryMarker::entryRemoved()
{
    m_layer.entryRemoved(this);
}

QMatrix4x4 EntryMarker::upright(QPointF point) const
{
    QMatrix4x4 turn;
    turn.translate(float(point.x()), float(point.y()));
    // Cancels the item's own turn and the map's: 30 and 45 degrees give -75. As the translation
    // comes first, whatever is drawn under this matrix has its origin at the point.
    turn.rotate(float(-rotation() - m_layer.viewRotation()), 0, 0, 1);
    return turn;
}

void EntryMarker::appendLabel(QSGNode* parent) const
{
    if (m_label.isEmpty())
        return;
    QSGTexture* digits = MapPictures::of(window()).digits();
    const QPointF topLeft = labelPosition(MapPictures::labelSize(m_label));
    for (const MapPictures::Glyph& glyph : MapPictures::layOut(m_label))
        parent->appendChildNode(imageNode(digits, glyph.target.translated(topLeft), glyph.source));
}

void EntryMarker::cull()
{
    m_layer.cull(this);
}

void EntryMarker::mousePressEvent(QMouseEvent* event)
{
    // An item that ignores the press is not sent the release that makes the click.
    event->accept();
}

void EntryMarker::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the marker cancels the click.
    if (contains(event->localPos()))
        emit m_layer.clicked(this);
}

