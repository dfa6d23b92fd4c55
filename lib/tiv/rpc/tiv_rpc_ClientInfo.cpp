/*
 * Gives peers a readable form, a hash and a stream encoding, all built from address and port.
 */
#include "tiv_rpc_ClientInfo.h"

#include <QHash>

namespace tiv {
namespace rpc {

ClientInfo::ClientInfo(const QHostAddress &address, int port, const QString &name)
    : address(address)
    , port(port)
    , name(name)
{
}

QString ClientInfo::toString() const
{
    // A default-constructed object gives ":-1", its address text being empty.
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

uint qHash(const ClientInfo &info, uint seed)
{
    return ::qHash(info.address, seed) ^ ::qHash(info.port, seed);
}

QDataStream &operator<<(QDataStream &stream, const ClientInfo &info)
{
    stream << info.address << qint32(info.port);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, ClientInfo &info)
{
    QHostAddress address;
    stream >> address;
    info.address = address;
    // On a failed address read the old port stays beside an already replaced address, so callers
    // must check the stream status.
    if (stream.status() == QDataStream::Ok) {
        qint32 port = -1;
        stream >> port;
        info.port = port;
    }
    return stream;
}

} // namespace rpc
} // namespace tiv
