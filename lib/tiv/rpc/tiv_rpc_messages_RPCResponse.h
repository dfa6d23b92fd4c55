#pragma once

#include <QByteArray>
#include <QString>

namespace tiv {
namespace rpc {
namespace messages {

/// Codec of the remote-call response frame: function name, sequence number, result code, serialized result.
class RPCResponse
{
public:
    static QByteArray encode(const QString &name, unsigned int sequenceNumber, unsigned short code,
                             const QByteArray &result);
    /// Takes the body without header; false for a field that does not decode or trailing bytes.
    static bool decode(const QByteArray &body, QString *name, unsigned int *sequenceNumber, unsigned short *code,
                       QByteArray *result);
};

} // namespace messages
} // namespace rpc
} // namespace tiv
