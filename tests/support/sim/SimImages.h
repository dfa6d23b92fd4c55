#pragma once

#include <QByteArray>
#include <QString>

namespace tivtest {

/// Pictures of the simulated fleet: the hall map, map previews and camera frames, and images whose headers declare
/// sizes that no peer should be trusted with.
namespace SimImages {

/// The hall as a PNG: free floor inside walls, `width` x `height` cells.
QByteArray mapPng(int width, int height);
/// A small PNG that tells the map `name` apart from the others.
QByteArray previewPng(const QString &name);
/// A JPEG camera frame of robot `robotId`, drawn differently for every `frame`.
QByteArray cameraJpeg(int robotId, int frame);
/// A PNG whose header declares `width` x `height` pixels (with a valid checksum) and holds almost no pixel data.
QByteArray declaredPng(quint32 width, quint32 height);
/// A JPEG whose frame header declares `width` x `height` pixels.
QByteArray declaredJpeg(quint16 width, quint16 height);

} // namespace SimImages

} // namespace tivtest
