#include "tiv/rpc/tiv_rpc_serialization_StreamRead.h"

#include <QByteArrayList>
#include <QIODevice>
#include <QMetaType>

#include <new>

namespace tiv {
namespace rpc {
namespace serialization {

namespace {

// Variants can hold lists of variants; a peer could nest them until our stack runs out.
constexpr int kMaxVariantNesting = 256;
thread_local int variantNesting = 0;

class NestingGuard
{
public:
    NestingGuard() { ++variantNesting; }
    ~NestingGuard() { --variantNesting; }
    bool tooDeep() const { return variantNesting > kMaxVariantNesting; }
};

// Streams below version 13 number the types as Qt 4 did; this maps such an id to today's.
int typeIdFromQt4(quint32 id)
{
    const quint32 qt4UserType = 127;
    const quint32 qt4FirstExtendedCoreType = 128;
    const quint32 qt4SizePolicy = 75;
    const quint32 qt4KeySequence = 76;
    const quint32 qt4Quaternion = 86;
    if (id == qt4UserType)
        return QMetaType::User;
    if (id >= qt4FirstExtendedCoreType)
        return int(id - 97); // Qt 5 moved the extended core types down next to the others
    if (id == qt4SizePolicy)
        return QMetaType::QSizePolicy;
    if (id >= qt4KeySequence && id <= qt4Quaternion)
        return int(id - 1); // these moved down into the slot the size policy left
    return int(id);
}

// A variant of the type holding the value, or for the null flag the type's null variant (whose value
// is the default one anyway); the constructor from a type id and a value always makes it non-null.
QVariant variantOf(int typeId, const void *value, bool isNull)
{
    return isNull ? QVariant(QVariant::Type(typeId)) : QVariant(typeId, value);
}

// Values that may hold containers are read with the safe readers.
template <typename T>
void readHeldValue(QDataStream &stream, int typeId, bool isNull, QVariant &variant)
{
    T value;
    readValue(stream, value);
    if (stream.status() == QDataStream::Ok)
        variant = variantOf(typeId, &value, isNull);
}

void readOtherVariant(QDataStream &stream, int typeId, bool isNull, QVariant &variant)
{
    void *value = QMetaType::create(typeId);
    if (!value) {
        // Known by id but not loadable here (a GUI type without the GUI module, a pointer type).
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    bool loaded = false;
    try {
        loaded = QMetaType::load(stream, typeId, value);
    } catch (const std::bad_alloc &) {
        // Some toolkit types (polygons) still reserve room for the count the peer sends.
        loaded = false;
    }
    if (!loaded)
        stream.setStatus(QDataStream::ReadCorruptData);
    else if (stream.status() == QDataStream::Ok)
        variant = variantOf(typeId, value, isNull);
    QMetaType::destroy(typeId, value);
}

} // namespace

namespace readers {

bool readCount(QDataStream &stream, quint32 &count)
{
    count = 0;
    stream >> count;
    if (failed(stream))
        return false;
    const QIODevice *device = stream.device();
    if (device && !device->isSequential() && count > device->bytesAvailable()) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return true;
}

} // namespace readers

void readValue(QDataStream &stream, QStringList &list)
{
    readers::readSequence<QStringList, QString>(stream, list);
}

void readValue(QDataStream &stream, QVariant &variant)
{
    variant.clear();
    const NestingGuard nesting;
    if (nesting.tooDeep()) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }

    quint32 wireTypeId = 0;
    qint8 isNull = 0;
    stream >> wireTypeId >> isNull;
    if (readers::failed(stream))
        return;
    int typeId = typeIdFromQt4(wireTypeId);
    if (typeId == QMetaType::User) {
        QByteArray name;
        stream >> name;
        if (readers::failed(stream))
            return;
        typeId = QMetaType::type(name.constData());
        if (typeId == QMetaType::UnknownType) {
            stream.setStatus(QDataStream::ReadCorruptData);
            return;
        }
    }

    switch (typeId) {
    case QMetaType::UnknownType: {
        // An invalid variant still carries a null string at this version.
        QString placeholder;
        stream >> placeholder;
        return;
    }
    case QMetaType::QVariant:
        readHeldValue<QVariant>(stream, typeId, isNull, variant);
        return;
    case QMetaType::QVariantList:
        readHeldValue<QVariantList>(stream, typeId, isNull, variant);
        return;
    case QMetaType::QVariantMap:
        readHeldValue<QVariantMap>(stream, typeId, isNull, variant);
        return;
    case QMetaType::QVariantHash:
        readHeldValue<QVariantHash>(stream, typeId, isNull, variant);
        return;
    case QMetaType::QStringList:
        readHeldValue<QStringList>(stream, typeId, isNull, variant);
        return;
    case QMetaType::QByteArrayList:
        readHeldValue<QByteArrayList>(stream, typeId, isNull, variant);
        return;
    default:
        if (!QMetaType::isRegistered(typeId)) {
            stream.setStatus(QDataStream::ReadCorruptData);
            return;
        }
        readOtherVariant(stream, typeId, isNull, variant);
        return;
    }
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
