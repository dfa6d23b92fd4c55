#pragma once

#include <QColor>
#include <QHash>
#include <QSharedPointer>
#include <QWeakPointer>

class QQuickWindow;
class QSGTexture;

/// The pictures that circle drawings are drawn with: one texture for all circles that look alike, held as long as
/// a circle shows it. Used by the scene graph while it takes in the items.
class CirclePictures
{
public:
    /// How a circle looks: its colours, and its side and outline width in the picture's pixels.
    struct Look
    {
        QRgb fill = 0;
        QRgb outline = 0;
        int side = 0;
        int outlineWidth = 0;

        bool operator==(const Look& other) const
        {
            return fill == other.fill && outline == other.outline && side == other.side
                && outlineWidth == other.outlineWidth;
        }
    };

    /// The look of a circle of that diameter and outline width in scene pixels, drawn at a resolution that keeps
    /// it round when the map is zoomed in a little.
    static Look look(qreal diameter, qreal outlineWidth, const QColor& fill, const QColor& outline);
    /// The circle drawn as the look says: its outline inside the edge, the fill within.
    static QImage picture(const Look& look);

    QSharedPointer<QSGTexture> texture(QQuickWindow* window, const Look& look);

private:
    void forgetUnused();

    QHash<Look, QWeakPointer<QSGTexture>> m_textures;
    int m_sizeAfterForgetting = 0;
};

uint qHash(const CirclePictures::Look& look, uint seed = 0);
