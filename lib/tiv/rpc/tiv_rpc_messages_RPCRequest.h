#pragma once

#include <QByteArray>
#include <QString>

namespace tiv {
namespace rpc {
namespace messages {

/// Codec of the remote-call request frame: function name, sequence number, serialized parameter.
class RPCRequest
{
public:
    static QByteArray encode(const QString &name, unsigned int sequenceNumber, const QByteArray &parameter);
    /// Takes the body without header; false for a field that does not decode or trailing bytes.
    static bool decode(const QByteArray &body, QString *name, unsigned int *sequenceNumber, QByteArray *parameter);
};

} // namespace messages
} // namespace rpc
} // namespace tiv
