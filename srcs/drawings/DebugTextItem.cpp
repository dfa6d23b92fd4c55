/*
 * Draws a text in two steps: sync takes the drawing's data into the look and the item's place, and
 * updatePaintNode turns the look into a texture. m_pictureOutdated joins the two: sync and
 * followView set it and call update(), and making the picture clears it, so a mere move keeps the
 * texture.
 */
#include "DebugTextItem.h"

#include "DebugDrawingsLayer.h"
#include "DrawingPictureNode.h"
#include "MapScene.h"
#include "TextDebugObject.h"

#include <QQuickWindow>
#include <QSGTexture>

namespace {

// Twice the scene's pixels, so that the text stays sharp when the map is zoomed in a little.
constexpr qreal detail = 2;

} // namespace

DebugTextItem::DebugTextItem(TextDebugObject* text, DebugDrawingsLayer* layer)
    : DebugDrawingItem(text, layer)
    , m_drawing(text)
{
    setObjectName(QStringLiteral("debugVisText"));
}

qreal DebugTextItem::pictureDetail() const
{
    // At a shown share of 0.5 this gives 2 * 0.5 = 1 picture pixel a scene pixel.
    return detail * m_shownShare;
}

void DebugTextItem::followView()
{
    const qreal share = layer()->textShare();
    if (share == m_shownShare)
        return;
    m_shownShare = share;
    m_pictureOutdated = true;
    update();
}

void DebugTextItem::sync()
{
    const QVariantMap data = m_drawing->data();
    DebugTextLook look = m_look;
    look.apply(data);
    if (look != m_look) {
        m_look = look;
        m_pictureOutdated = true;
        // Taken along with the new look, so that followView at the same zoom does not ask for the
        // picture again.
        m_shownShare = layer()->textShare();
        setSize(m_look.size());
        emit lookChanged();
        update();
    }
    // The map's scene has y down; a document that names no place keeps the one there is.
    if (data.contains(QStringLiteral("x")))
        setX(MapScene::pixelsPerMetre * data.value(QStringLiteral("x")).toDouble());
    if (data.contains(QStringLiteral("y")))
        setY(-MapScene::pixelsPerMetre * data.value(QStringLiteral("y")).toDouble());
    if (data.contains(QStringLiteral("rotation")))
        setRotation(data.value(QStringLiteral("rotation")).toDouble());
    if (data.contains(QStringLiteral("opacity")))
        setOpacity(data.value(QStringLiteral("opacity")).toDouble());
}

QSGNode* DebugTextItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<DrawingPictureNode*>(oldNode);
    // A hidden text gives up its node and texture; the test for a null node below makes both
    // again.
    if (!isVisible()) {
        delete node;
        return nullptr;
    }
    if (m_pictureOutdated || !node) {
        m_pictureOutdated = false;
        const QImage picture = m_look.picture(pictureDetail());
        if (picture.isNull()) {
            delete node;
            return nullptr;
        }
        if (!node)
            node = new DrawingPictureNode(window());
        node->setPicture(QSharedPointer<QSGTexture>(window()->createTextureFromImage(picture)));
    }
    // The item's size, whatever the picture's resolution: a coarser picture is stretched over the
    // same area.
    node->setRect(boundingRect());
    return node;
}
