/*
 * Shows a texture through the window's image node and keeps that texture alive itself.
 */
#include "DrawingPictureNode.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

DrawingPictureNode::DrawingPictureNode(QQuickWindow* window)
    : m_image(window->createImageNode())
{
    m_image->setFiltering(QSGTexture::Linear);
    appendChildNode(m_image);
}

// The image node goes before the texture it points to.
DrawingPictureNode::~DrawingPictureNode()
{
    delete m_image;
}

void DrawingPictureNode::setPicture(const QSharedPointer<QSGTexture>& texture)
{
    // Switched before the old texture is released, so that the image node does not point to a
    // deleted one.
    m_image->setTexture(texture.data());
    m_texture = texture;
}

void DrawingPictureNode::setRect(const QRectF& rect)
{
    m_image->setRect(rect);
}
