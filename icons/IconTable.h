#pragma once

#include <QPainter>
#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

// How an icon is stored as PNG.
enum class IconPixels {
    Alpha,   // 32-bit with an alpha channel
    Opaque,  // 24-bit, no alpha channel
    Palette, // 8-bit colour table, no alpha
};

// One image of the icon collection. A strip holds `frames` frames side by side; `draw` paints one frame with the
// painter scaled so that the frame's shorter side is 100 units long (`units` is the frame's size in them).
struct IconSpec {
    QString path; // resource path without the leading slash
    int width;
    int height;
    int frames;
    IconPixels pixels;
    std::function<void(QPainter& p, QSizeF units, int frame)> draw;
};

// Every image of the user interface, in one table.
const std::vector<IconSpec>& iconTable();
