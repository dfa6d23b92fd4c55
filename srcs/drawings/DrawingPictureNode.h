#pragma once

#include <QSGNode>
#include <QSharedPointer>

class QQuickWindow;
class QSGImageNode;
class QSGTexture;

/// A drawing's picture in the scene: an image node and the texture it shows, held as long as the node shows it.
class DrawingPictureNode : public QSGNode
{
public:
    explicit DrawingPictureNode(QQuickWindow* window);
    ~DrawingPictureNode() override;

    bool hasPicture() const { return !m_texture.isNull(); }
    void setPicture(const QSharedPointer<QSGTexture>& texture);
    void setRect(const QRectF& rect);

private:
    QSGImageNode* const m_image;
    QSharedPointer<QSGTexture> m_texture;
};
