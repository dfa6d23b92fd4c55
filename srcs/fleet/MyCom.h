#pragma once

#include "tiv_korvella_api2_Com.h"
#include "tiv_korvella_api2_CustomVis.h"

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

/// The console's connection to the fleet server: connects on the operator's request, remembers the address
/// that worked, and pumps everything bound to the connection into the main thread every 20 ms.
class MyCom : public QObject, public tiv::korvella::api2::Com
{
    Q_OBJECT
    Q_PROPERTY(int connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
    Q_PROPERTY(QString serverAddress READ serverAddress WRITE setServerAddress NOTIFY serverAddressChanged)
    Q_PROPERTY(int masterRobotId READ masterRobotId WRITE setMasterRobotId NOTIFY masterRobotIdChanged)
public:
    explicit MyCom(QObject* parent = nullptr);
    ~MyCom() override;

    static MyCom* _impl;

    int connectionStatus() const;
    QString serverAddress() const;
    void setServerAddress(const QString& address);
    int masterRobotId() const;
    void setMasterRobotId(int id);

    Q_INVOKABLE void establishConnection();
    Q_INVOKABLE void closeConnection();

    void connectedEvent() override;
    void connectionClosedEvent() override;

signals:
    void connectionStatusChanged(int connectionStatus);
    void serverAddressChanged(QString address);
    void masterRobotIdChanged();

public slots:
    void on_timer_timeout();

private:
    /// The fleet-wide custom drawings, shown under robot id -1 while no master robot delivers them.
    class MyComCustomVis : public tiv::korvella::api2::CustomVis
    {
    public:
        explicit MyComCustomVis(const tiv::korvella::api2::ComId& id);
        void customVisEvent(const char* json, unsigned int jsonSize, const char* data, unsigned int dataSize) override;
    };

    void setConnectionStatus(int status);

    QTimer* const timer;
    int m_masterRobotId = -1;
    int m_connectionStatus = 0;
    std::unique_ptr<MyComCustomVis> m_customVis;
};
