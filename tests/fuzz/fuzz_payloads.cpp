// Payload decoding against whatever bytes a peer may put in a topic value, a call parameter or a result:
// every primitive instance of the protocol, the transport's own payloads and every structure of the
// catalogue. Input byte 0 picks the payload kind, the rest is the value.
//
// Beyond "never crash, never allocate what the bytes merely announce", a value that decodes must survive a
// round trip: its encoding decodes again and encodes to the same bytes. A reader that disagrees with the
// writer shows up there.
#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_LocalTopic.h"
#include "tiv/rpc/tiv_rpc_serialization_Pose2D.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"
#include "tiv/rpc/tiv_rpc_serialization_String.h"
#include "tiv/rpc/tiv_rpc_serialization_VersionInfo.h"
#include "tiv_korvella_rpc_once.h"
#include "tiv_korvella_rpc_structures_testtable.h"
#include "tiv_korvella_rpc_types.h"

#include <QHostAddress>
#include <QPointF>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

using tiv::rpc::serialization::Primitive;
using tiv::rpc::serialization::Serializable;
using tiv::rpc::serialization::SerializablePtr;
using tiv::rpc::serialization::Serializer;

namespace {

struct PayloadKind
{
    const char *name;
    std::function<SerializablePtr()> create;
    // The wire order of a hash's entries (a set, or a hash inside a variant) is its bucket order, which a
    // rebuilt hash need not repeat: keys that share a bucket swap places at each round trip.
    bool orderIsDefined = true;
};

template <typename T>
PayloadKind primitive(const char *name, bool orderIsDefined = true)
{
    return {name, [] { return SerializablePtr(new Primitive<T>); }, orderIsDefined};
}

template <typename T>
PayloadKind payload(const char *name)
{
    return {name, [] { return SerializablePtr(new T); }};
}

QVector<PayloadKind> makeKinds()
{
    using namespace tiv::korvella::rpc;
    // The primitives come first and keep their places, so the seed files of the corpus keep their kinds when
    // the catalogue grows.
    QVector<PayloadKind> kinds = {
        primitive<bool>("bool"),
        primitive<int>("int"),
        primitive<unsigned int>("unsigned int"),
        primitive<unsigned short>("unsigned short"),
        primitive<float>("float"),
        primitive<double>("double"),
        payload<tiv::rpc::serialization::String>("String"),
        primitive<QByteArray>("QByteArray"),
        primitive<QVariant>("QVariant", false),
        primitive<QHostAddress>("QHostAddress"),
        primitive<QPointF>("QPointF"),
        primitive<QVector<int>>("QVector<int>"),
        primitive<QVector<unsigned int>>("QVector<unsigned int>"),
        primitive<QVector<float>>("QVector<float>"),
        primitive<QVector<double>>("QVector<double>"),
        primitive<QVector<bool>>("QVector<bool>"),
        primitive<QVector<QString>>("QVector<QString>"),
        primitive<QVector<GrapplerServoInfo>>("QVector<GrapplerServoInfo>"),
        primitive<QVector<tiv::rpc::ClientInfo>>("QVector<ClientInfo>"),
        primitive<tiv::rpc::ClientInfoSet>("ClientInfoSet", false),
        primitive<QList<QString>>("QList<QString>"),
        primitive<QStringList>("QStringList"),
        primitive<QVariantMap>("QVariantMap", false),
        primitive<resolutions_t>("resolutions_t"),
        primitive<ProcessStatus>("ProcessStatus"),
        primitive<ProcessOutput>("ProcessOutput"),
        payload<tiv::rpc::serialization::LocalTopic>("LocalTopic"),
        payload<tiv::rpc::serialization::VersionInfo>("VersionInfo"),
        payload<tiv::rpc::serialization::Pose2D>("Pose2D"),
        payload<Serializable>("Serializable"),
    };
    for (const tivtest::StructureCase &structure : tivtest::structureCases()) {
        const bool holdsVariants = std::any_of(structure.fields.cbegin(), structure.fields.cend(),
                                               [](const tivtest::StructureField &field) {
                                                   return QByteArray(field.type).startsWith("QVariant");
                                               });
        kinds.append({structure.className, structure.create, !holdsVariants});
    }
    return kinds;
}

const QVector<PayloadKind> &kinds()
{
    static const QVector<PayloadKind> all = makeKinds();
    return all;
}

bool decodes(const QByteArray &bytes, Serializable &payload)
{
    try {
        Serializer::deserializeData(bytes, payload);
        return true;
    } catch (const tiv::rpc::Exception &) {
        return false;
    }
}

[[noreturn]] void fail(const PayloadKind &kind, const char *what, const QByteArray &bytes)
{
    std::fprintf(stderr, "%s: %s\nbytes: %s\n", kind.name, what, bytes.toHex(' ').constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    tiv::korvella::rpc::once();
    const PayloadKind &kind = kinds().at(data[0] % kinds().size());
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));

    const SerializablePtr received = kind.create();
    if (!decodes(bytes, *received))
        return 0;

    const QByteArray encoded = Serializer::serializeData(*received);
    const SerializablePtr again = kind.create();
    if (!decodes(encoded, *again))
        fail(kind, "the encoding of a decoded value does not decode", encoded);
    if (kind.orderIsDefined && Serializer::serializeData(*again) != encoded)
        fail(kind, "a decoded value does not encode to the bytes it was decoded from", encoded);
    return 0;
}
