/*
 * Keeps textures in a hash by name for one window at a time, painting a picture only when its name
 * is not yet there. A call with another window drops what was held for the last one, and release
 * empties the hash when the textures are to go.
 */
#include "MapPictures.h"

#include <QQuickWindow>
#include <QRunnable>
#include <QSGTexture>

namespace {

class DeleteTextures : public QRunnable
{
public:
    explicit DeleteTextures(QList<QSGTexture*> textures)
        : m_textures(std::move(textures))
    {
    }
    void run() override { qDeleteAll(m_textures); }

private:
    QList<QSGTexture*> m_textures;
};

} // namespace

MapPictures::~MapPictures()
{
    qDeleteAll(m_textures);
}

QSGTexture* MapPictures::texture(QQuickWindow* window, const QString& name, const std::function<QImage()>& paint)
{
    if (window != m_window) {
        qDeleteAll(m_textures);
        m_textures.clear();
        m_window = window;
    }
    QSGTexture*& texture = m_textures[name];
    if (!texture)
        texture = window->createTextureFromImage(paint());
    return texture;
}

void MapPictures::release(QQuickWindow* window)
{
    if (m_textures.isEmpty())
        return;
    // The job takes its own list of the pointers, so the hash can be cleared at once while the
    // textures wait for the render side to delete them.
    if (window)
        window->scheduleRenderJob(new DeleteTextures(m_textures.values()), QQuickWindow::NoStage);
    else
        qDeleteAll(m_textures);
    m_textures.clear();
    m_window = nullptr;
}
