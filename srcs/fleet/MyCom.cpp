/*
 * Pumps the server connection from a Qt timer and turns its events into signals and drawings. The
 * status goes to 1 before a connection is tried, to 2 in connectedEvent and to 0 in
 * connectionClosedEvent. Custom drawings are filed in DebugObjects under robot -1, the same id
 * that closing clears. setMasterRobotId keeps their receiver while the id is negative and drops it
 * otherwise.
 */
#include "MyCom.h"

#include "DebugObjects.h"
#include "Robot.h"
#include "RobotContainer.h"

#include "tiv_korvella_api2_KorvellaException.h"

#include <QDebug>
#include <QSettings>
#include <QTimer>

using tiv::korvella::api2::KorvellaException;

MyCom* MyCom::_impl = nullptr;

namespace {
const char* const addressKey = "address";
const int pumpIntervalMs = 20;
} // namespace

MyCom::MyCom(QObject* parent)
    : QObject(parent)
    , Com("mycom", true, false)
    , timer(new QTimer(this))
    , m_customVis(std::make_unique<MyComCustomVis>(id()))
{
    timer->setSingleShot(false);
    timer->setInterval(pumpIntervalMs);
    connect(timer, &QTimer::timeout, this, &MyCom::on_timer_timeout);
    timer->start();
    // The address stored by the last connectedEvent; the default serves until there is one.
    const QString address = QSettings().value(QLatin1String(addressKey), QStringLiteral("127.0.0.1")).toString();
    setAddress(address.toLatin1().constData());
}

MyCom::~MyCom()
{
    m_customVis.reset();
    qDebug() << "MyCom::~MyCom()";
    if (_impl == this)
        _impl = nullptr;
}

int MyCom::connectionStatus() const
{
    return m_connectionStatus;
}

QString MyCom::serverAddress() const
{
    return QString::fromLatin1(address());
}

void MyCom::setServerAddress(const QString& address)
{
    if (address == serverAddress())
        return;
    setAddress(address.toLatin1().constData());
    // Reports the address as it is now held, since the text went through Latin-1 on its way.
    emit serverAddressChanged(serverAddress());
}

int MyCom::masterRobotId() const
{
    return m_masterRobotId;
}

void MyCom::setMasterRobotId(int id)
{
    qDebug() << "MyCom::setMasterRobotId " << id;
    if (id == m_masterRobotId)
        return;
    m_masterRobotId = id;
    if (id < 0) {
        // A change between two negative ids keeps the present receiver. The parameter hides the
        // method id(), hence this->.
        if (!m_customVis)
            m_customVis = std::make_unique<MyComCustomVis>(this->id());
    } else {
        m_customVis.reset();
    }
    emit masterRobotIdChanged();
}

void MyCom::establishConnection()
{
    try {
        // Closed before the status is set to 1, as connectionClosedEvent sets it to 0.
        if (isConnected())
            closeConnection();
        setConnectionStatus(1);
        connectToServer(false);
    } catch (const KorvellaException& e) {
        qDebug() << "MyCom::establishConnection" << e.what();
    }
}

void MyCom::closeConnection()
{
    try {
        disconnectFromServer();
    } catch (const KorvellaException& e) {
        qDebug() << "MyCom::closeConnection" << e.what();
    }
}

void MyCom::connectedEvent()
{
    setConnectionStatus(2);
    QSettings().setValue(QLatin1String(addressKey), serverAddress());
}

void MyCom::connectionClosedEvent()
{
    if (DebugObjects::_impl)
        DebugObjects::_impl->removeObjects(-1);
    setConnectionStatus(0);
    if (RobotContainer::_impl) {
        const QVariantList robots = RobotContainer::_impl->robots();
        for (const QVariant& robot : robots) {
            if (Robot* r = robot.value<Robot*>())
                r->setAddress(QString());
        }
    }
}

void MyCom::on_timer_timeout()
{
    // Caught here because Qt does not support exceptions thrown from a slot through its event
    // loop.
    try {
        processEvents();
    } catch (const KorvellaException& e) {
        qDebug() << "MyCom::on_timer_timeout" << e.what();
    }
}

void MyCom::setConnectionStatus(int status)
{
    m_connectionStatus = status;
    emit connectionStatusChanged(status);
}

MyCom::MyComCustomVis::MyComCustomVis(const tiv::korvella::api2::ComId& id)
    : CustomVis(id)
{
}

void MyCom::MyComCustomVis::customVisEvent(const char* json, unsigned int jsonSize, const char* data,
                                           unsigned int dataSize)
{
    if (!DebugObjects::_impl) {
        qDebug() << "MyCom: custom drawings dropped, no drawing store";
        return;
    }
    // fromRawData borrows the buffers without copying, so these arrays must not be kept beyond the
    // call; loadData is done with them when it returns.
    DebugObjects::_impl->loadData(-1, QByteArray::fromRawData(json, static_cast<int>(jsonSize)),
                                  QByteArray::fromRawData(data, static_cast<int>(dataSize)));
}
