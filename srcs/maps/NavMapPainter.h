#pragma once

#include "MapCompressor.h"

#include <QImage>
#include <QObject>

class MapProvider;

/// The navigation-map editor: a working copy of the navigation map that the operator paints free (white) and
/// forbidden (red) squares into, filters, and sends to the fleet server on acceptance.
class NavMapPainter : public QObject
{
    Q_OBJECT
public:
    explicit NavMapPainter(QObject* parent = nullptr);
    ~NavMapPainter() override;

    static NavMapPainter* _impl;

    QImage image() const;

    Q_INVOKABLE void startEditing();
    Q_INVOKABLE void resetNavMap();
    Q_INVOKABLE void drawPoint(double x, double y, bool forbidden);
    /// Whitens every inner pixel that has at most two non-white pixels in its 3 x 3 block.
    Q_INVOKABLE void filterNavMap();
    Q_INVOKABLE void acceptChanges();
    Q_INVOKABLE void rejectChanges();

private slots:
    void on_mapCompressor_mapChanged(QByteArray data, QVariantMap parameters);

private:
    void takeServedMap(QImage (MapProvider::*map)() const);
    static void notify();

    QImage m_image;
    /// The working image is the built-in placeholder (no localisation map had arrived when it was reset).
    bool m_isPlaceholder = false;
    MapCompressor m_mapCompressor;
};
