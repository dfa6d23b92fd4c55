/*
 * Writes a request body as name, sequence number and parameter, and reads the three back in the
 * same order through Frame's stream helpers.
 */
#include "tiv/rpc/tiv_rpc_messages_RPCRequest.h"

#include "tiv/rpc/tiv_rpc_messages_Frame.h"

namespace tiv {
namespace rpc {
namespace messages {

QByteArray RPCRequest::encode(const QString &name, unsigned int sequenceNumber, const QByteArray &parameter)
{
    return Frame::streamed(MessageType::RPCRequest, [&](QDataStream &stream) {
        // The cast fixes the number at 32 bits on the wire, the width decode reads.
        stream << name << quint32(sequenceNumber) << parameter;
    });
}

bool RPCRequest::decode(const QByteArray &body, QString *name, unsigned int *sequenceNumber, QByteArray *parameter)
{
    // Decoding goes to locals first, so a body that fails leaves the caller's variables untouched.
    QString decodedName;
    quint32 decodedSequence = 0;
    QByteArray decodedParameter;
    if (!Frame::readStreamed(body, decodedName, decodedSequence, decodedParameter))
        return false;
    // A null pointer means the caller does not want that field; it is still decoded and checked.
    if (name)
        *name = decodedName;
    if (sequenceNumber)
        *sequenceNumber = decodedSequence;
    if (parameter)
        *parameter = decodedParameter;
    return true;
}

} // namespace messages
} // namespace rpc
} // namespace tiv
