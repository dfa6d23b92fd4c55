/*
 * Answers each image request by reading the id as a robot number, looking that robot up in
 * RobotContainer and returning its image0(), or a resource picture when there is none.
 */
#include "CameraImageProvider.h"

#include "Robot.h"
#include "RobotContainer.h"

#include <QDebug>

CameraImageProvider* CameraImageProvider::_impl = nullptr;

CameraImageProvider::CameraImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
}

CameraImageProvider::~CameraImageProvider()
{
    qDebug() << "CameraImageProvider::~CameraImageProvider()";
    if (_impl == this)
        _impl = nullptr;
}

QImage CameraImageProvider::requestImage(const QString& id, QSize*, const QSize&)
{
    bool isNumber = false;
    const int robotId = id.toInt(&isNumber);
    QImage image;
    if (isNumber && RobotContainer::_impl) {
        if (const Robot* robot = RobotContainer::_impl->findRobot(robotId))
            image = robot->image0();
    }
    // An id that is no number, an absent container, an unknown robot and a null image all end
    // here.
    if (image.isNull())
        return QImage(QStringLiteral(":/noCameraImageAvailabe"));
    return image;
}
