/*
 * Defines the layout editors' shared lengths, computes straight-line distances and opens folders
 * on the desktop.
 */
#include "Utils.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <cmath>

Utils* Utils::_impl = nullptr;

const double Utils::pathNodeSearchRadius = 0.5;
const double Utils::goalPoseSearchRadius = 0.5;
const double Utils::stationSearchRadius = 0.5;
const double Utils::minNodeDistance = 0.1;
const double Utils::minPathCorridorWidth = 0.8;

Utils::Utils(QObject* parent)
    : QObject(parent)
{
}

Utils::~Utils()
{
    // Destroying some other instance must not clear the shared pointer.
    if (_impl == this)
        _impl = nullptr;
}

// The result has the unit of the arguments: (0, 0) to (3, 4) gives 5.
double Utils::distance(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

double Utils::distance(const QPointF& a, const QPointF& b)
{
    return distance(a.x(), a.y(), b.x(), b.y());
}

void Utils::showInFolder(QString path)
{
    const QFileInfo info(path);
    // A path that does not exist counts as no folder, so its parent is opened.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
