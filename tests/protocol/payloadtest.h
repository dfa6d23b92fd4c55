#pragma once

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"

#include <QByteArray>

// Helpers shared by the payload tests of the protocol.
namespace payloadtest {

inline QByteArray encode(const tiv::rpc::serialization::Serializable &payload)
{
    return tiv::rpc::serialization::Serializer::serializeData(payload);
}

/// Decodes the bytes into the payload and returns the code a receiver would get. Any other exception
/// escapes and fails the test.
inline tiv::rpc::ErrorCode decode(const QByteArray &bytes, tiv::rpc::serialization::Serializable &payload)
{
    try {
        tiv::rpc::serialization::Serializer::deserializeData(bytes, payload);
    } catch (const tiv::rpc::Exception &e) {
        return e.errorCode();
    }
    return tiv::rpc::NoError;
}

/// A Latin-1 text the way the wire carries it: quint32 byte count, then UTF-16 big-endian code units.
inline QByteArray wireText(const char *text)
{
    const QByteArray latin1(text);
    QByteArray bytes;
    const quint32 count = quint32(latin1.size()) * 2;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(count >> shift));
    for (char c : latin1)
        bytes.append('\0').append(c);
    return bytes;
}

/// The bytes with the four at `offset` replaced by the big-endian word.
inline QByteArray withWord(QByteArray bytes, int offset, quint32 word)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(word >> (24 - 8 * i));
    return bytes;
}

} // namespace payloadtest
