#pragma once

#include "MapTileCutter.h"

#include <QHash>
#include <QQuickItem>
#include <QTransform>
#include <QUrl>
#include <QVector>

class QSGNode;
class QSGImageNode;

/// A map layer of the map view. A map of thousands of pixels a side is drawn as tiles: only the tiles that reach
/// into the window, at the level of detail the zoom needs, and at most a few made per frame, so that neither a
/// new map nor a zoom uploads the whole map at once or keeps a second copy of it. Answers `source`, `status` and
/// `sourceSize` as an image does; `source` names a map of the map provider ("image://MapProvider/<id>").
class TiledMapImage : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY sourceSizeChanged)
public:
    /// As an image's: Ready once the named map is taken in.
    enum Status { Null = 0, Ready = 1 };
    Q_ENUM(Status)

    explicit TiledMapImage(QQuickItem* parent = nullptr);

    QUrl source() const;
    void setSource(const QUrl& source);
    Status status() const;
    QSize sourceSize() const;

signals:
    void sourceChanged();
    void statusChanged();
    void sourceSizeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void followView();
    QTransform toWindow() const;
    void dropShown();
    void dropPrevious();

    QUrl m_source;
    MapTileCutter m_tiles;
    int m_picture = 0;
    QVector<QMetaObject::Connection> m_windowConnections;
    QTransform m_lastView;

    // Scene-graph side, used while the main thread waits for the frame's synchronisation.
    int m_shownPicture = -1;
    int m_shownLevel = -1;
    QHash<quint64, QSGImageNode*> m_shown;
    /// The tiles of the picture or level shown before, kept beneath until the current one is complete.
    QVector<QSGNode*> m_previous;
};
