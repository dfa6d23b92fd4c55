#pragma once

#include <QDataStream>
#include <QHostAddress>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>

namespace tiv {
namespace rpc {

/// Identifies a peer: host address and port (or local socket id). The name is informational only:
/// it takes no part in equality or hashing and never travels on the wire.
class ClientInfo
{
public:
    ClientInfo() = default;
    ClientInfo(const QHostAddress &address, int port, const QString &name = QString());

    QHostAddress address;
    int port = -1;
    QString name;

    bool operator==(const ClientInfo &other) const { return address == other.address && port == other.port; }
    bool operator!=(const ClientInfo &other) const { return !(*this == other); }
    QString toString() const;
};

using ClientInfoSet = QSet<ClientInfo>;
using ClientInfoMap = QMap<QString, ClientInfo>;

uint qHash(const ClientInfo &info, uint seed = 0);

/// Wire form: the address in QHostAddress stream encoding, then the port as qint32.
QDataStream &operator<<(QDataStream &stream, const ClientInfo &info);
/// Reads the port only when the address read left the stream Ok; the name is left alone.
QDataStream &operator>>(QDataStream &stream, ClientInfo &info);

} // namespace rpc
} // namespace tiv

Q_DECLARE_METATYPE(tiv::rpc::ClientInfo)
Q_DECLARE_METATYPE(tiv::rpc::ClientInfoSet)
Q_DECLARE_METATYPE(tiv::rpc::ClientInfoMap)
