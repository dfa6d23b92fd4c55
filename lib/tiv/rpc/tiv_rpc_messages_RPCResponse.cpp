/*
 * Writes a response body as name, sequence number, code and result, and reads it back in that
 * order, handing out values only once the whole body has decoded.
 */
#include "tiv/rpc/tiv_rpc_messages_RPCResponse.h"

#include "tiv/rpc/tiv_rpc_messages_Frame.h"

namespace tiv {
namespace rpc {
namespace messages {

QByteArray RPCResponse::encode(const QString &name, unsigned int sequenceNumber, unsigned short code,
                               const QByteArray &result)
{
    return Frame::streamed(MessageType::RPCResponse, [&](QDataStream &stream) {
        // The code takes two bytes here and in decode; another width on one side would shift the
        // start of the result.
        stream << name << quint32(sequenceNumber) << quint16(code) << result;
    });
}

bool RPCResponse::decode(const QByteArray &body, QString *name, unsigned int *sequenceNumber, unsigned short *code,
                         QByteArray *result)
{
    QString decodedName;
    quint32 decodedSequence = 0;
    quint16 decodedCode = 0;
    QByteArray decodedResult;
    // Even one byte left after the result fails the whole body, before any output is written.
    if (!Frame::readStreamed(body, decodedName, decodedSequence, decodedCode, decodedResult))
        return false;
    if (name)
        *name = decodedName;
    if (sequenceNumber)
        *sequenceNumber = decodedSequence;
    // Each output is optional; null skips the copy, not the check.
    if (code)
        *code = decodedCode;
    if (result)
        *result = decodedResult;
    return true;
}

} // namespace messages
} // namespace rpc
} // namespace tiv
