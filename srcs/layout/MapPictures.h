#pragma once

#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <functional>

class QQuickWindow;
class QImage;
class QSGTexture;

/// The pictures that the map's items draw, one texture per picture and window, shared by every marker of
/// the window: a hall of thousands of entries holds each picture once. Textures are asked for from the scene
/// graph's side only (updatePaintNode); they go when the window's scene graph goes.
class MapPictures
{
public:
    /// The pictures of `window`, made when first asked for.
    static MapPictures& of(QQuickWindow* window);

    /// The texture of the picture under `key`, painted by `picture` the first time it is asked for.
    QSGTexture* texture(const QString& key, const std::function<QImage()>& picture);
    /// The image of the interface's resources under `name` (":/name").
    QSGTexture* resource(const QString& name);
    /// The frame of a manual station: a blue rounded square, transparent inside.
    QSGTexture* manualSquare();
    /// The characters of id labels, in the font and colour of text on the map.
    QSGTexture* digits();

    /// One character of a label: where it lies in the digits' texture and where it is drawn.
    struct Glyph
    {
        QRectF source;
        QRectF target;
    };
    /// The characters of `text` from a top left corner of (0, 0); characters that ids do not have are left out.
    static QVector<Glyph> layOut(const QString& text);
    /// The size of `text` as layOut places it.
    static QSizeF labelSize(const QString& text);

private:
    explicit MapPictures(QQuickWindow* window);
    ~MapPictures();

    QQuickWindow* m_window;
    QHash<QString, QSGTexture*> m_textures;
};
