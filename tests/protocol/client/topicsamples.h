#pragma once

#include "tiv_korvella_rpc_TopicCatalogue.h"
#include "tiv_korvella_rpc_structures_testtable.h"
#include "tiv_korvella_rpc_types.h"

#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_serialization_Complex.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv/rpc/tiv_rpc_serialization_String.h"

#include <QDataStream>
#include <QHash>
#include <QHostAddress>
#include <QMetaType>
#include <QSize>
#include <QVariant>

#include <functional>

// Sample values for every payload type of the topic table, and the byte forms in which the tests compare
// what went out on a topic with what a change signal carried.
namespace protocoltest {

using tiv::rpc::serialization::Serializable;
using tiv::rpc::serialization::SerializablePtr;

/// A payload of arbitrary bytes, for values that do not decode as the topic's type.
class RawPayload : public Serializable
{
public:
    explicit RawPayload(const QByteArray &bytes) : m_bytes(bytes) {}
    void serialize(QDataStream &stream) const override { stream.writeRawData(m_bytes.constData(), m_bytes.size()); }

private:
    QByteArray m_bytes;
};

template<typename T>
SerializablePtr primitive(const T &value)
{
    return SerializablePtr(new tiv::rpc::serialization::Primitive<T>(value));
}

inline tiv::korvella::rpc::GrapplerServoInfo servo(int n)
{
    tiv::korvella::rpc::GrapplerServoInfo info;
    info.flag = n % 2;
    info.number1 = n;
    info.number2 = -n;
    info.value1 = 0.5f * n;
    info.value2 = -1.25f;
    info.number3 = 1000 + n;
    info.value3 = 3.0f;
    info.value4 = -0.5f * n;
    return info;
}

/// A non-default value of the payload type that the table lists for a topic (type name without namespace).
inline SerializablePtr samplePayload(const tiv::korvella::rpc::TopicInfo &topic)
{
    using namespace tiv::korvella::rpc;
    static const QHash<QString, std::function<SerializablePtr()>> singleValues = {
        {"Primitive<bool>", [] { return primitive(true); }},
        {"Primitive<int>", [] { return primitive(-123456); }},
        {"Primitive<unsigned int>", [] { return primitive(0xF0000001u); }},
        {"Primitive<float>", [] { return primitive(2.5f); }},
        {"Primitive<double>", [] { return primitive(-3.75); }},
        {"Primitive<QByteArray>", [] { return primitive(QByteArray("\x00\x01 raw", 6)); }},
        {"Primitive<QVector<bool>>", [] { return primitive(QVector<bool>{true, false, true}); }},
        {"Primitive<QVector<float>>", [] { return primitive(QVector<float>{1.5f, -2.0f}); }},
        {"Primitive<QVector<double>>", [] { return primitive(QVector<double>{0.1, 2e10, -7.0}); }},
        {"Primitive<QVector<tiv::korvella::rpc::GrapplerServoInfo>>",
         [] { return primitive(QVector<GrapplerServoInfo>{servo(1), servo(2)}); }},
        {"Primitive<QVector<tiv::rpc::ClientInfo>>",
         [] { return primitive(QVector<tiv::rpc::ClientInfo>{{QHostAddress(QStringLiteral("10.1.2.3")), 4711}}); }},
        {"Primitive<QVariantMap>",
         [] { return primitive(QVariantMap{{"a", 1}, {"b", QStringLiteral("text")}}); }},
        {"Primitive<tiv::korvella::rpc::ProcessStatus>", [] {
             ProcessStatus status;
             status.number1 = 11;
             status.number2 = 12;
             status.number3 = 13;
             status.number4 = 14;
             status.number5 = 15;
             return primitive(status);
         }},
        {"Primitive<tiv::korvella::rpc::ProcessOutput>", [] {
             ProcessOutput output;
             output.number1 = 21;
             output.number2 = 1;
             output.data = "out";
             return primitive(output);
         }},
        {"String", [] { return SerializablePtr(new tiv::rpc::serialization::String(QStringLiteral("mode \u00e9"))); }},
        {"Serializable", [] { return Serializable::empty; }},
    };
    const QString type = QString(topic.payloadType).remove(QStringLiteral("tiv::rpc::serialization::"));
    if (singleValues.contains(type))
        return singleValues.value(type)();
    for (const tivtest::StructureCase &structure : tivtest::structureCases()) {
        if (type == QLatin1String(structure.className)) {
            SerializablePtr payload = structure.create();
            structure.fill(*payload);
            return payload;
        }
    }
    return SerializablePtr();
}

inline QByteArray bytesOf(const Serializable &payload)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_5);
    payload.serialize(stream);
    return bytes;
}

/// The payload's values as the wire carries them, without a structure's type name.
inline QByteArray fieldBytes(const Serializable &payload)
{
    const QByteArray bytes = bytesOf(payload);
    if (!dynamic_cast<const tiv::rpc::serialization::Complex *>(&payload))
        return bytes;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_5);
    QString typeName;
    stream >> typeName;
    return bytes.mid(int(stream.device()->pos()));
}

/// The values written one after the other in their own stream forms; empty with `ok` false when one of them
/// has no stream form.
inline QByteArray argumentBytes(const QList<QVariant> &arguments, bool *ok)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_5);
    *ok = true;
    for (const QVariant &argument : arguments)
        *ok = *ok && QMetaType::save(stream, argument.userType(), argument.constData());
    return *ok ? bytes : QByteArray();
}

template<typename T>
void registerStreamable()
{
    qRegisterMetaType<T>();
    qRegisterMetaTypeStreamOperators<T>();
}

/// Makes every type that a change signal carries known to QSignalSpy and writable by argumentBytes.
inline void registerSignalTypes()
{
    registerStreamable<QVector<float>>();
    registerStreamable<QVector<int>>();
    registerStreamable<QVector<unsigned int>>();
    registerStreamable<QVector<double>>();
    registerStreamable<QVector<bool>>();
    registerStreamable<QVector<QString>>();
    registerStreamable<QVector<tiv::korvella::rpc::GrapplerServoInfo>>();
    registerStreamable<QVector<tiv::rpc::ClientInfo>>();
    registerStreamable<QMap<QString, QVector<QSize>>>();
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaTypeStreamOperators<QHostAddress>("QHostAddress");
    registerStreamable<tiv::rpc::ClientInfo>();
    registerStreamable<tiv::rpc::ClientInfoSet>();
    registerStreamable<tiv::korvella::rpc::ProcessStatus>();
    registerStreamable<tiv::korvella::rpc::ProcessOutput>();
    qRegisterMetaType<tiv::rpc::ErrorCode>();
}

} // namespace protocoltest
