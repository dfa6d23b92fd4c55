#pragma once

#include <QDataStream>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace tiv {
namespace rpc {
namespace serialization {

// Readers for values that come from a peer. Qt's own container operators reserve room for the
// count the peer sends, so a few bytes could ask for gigabytes; these read one element at a time.
// Every container is emptied first; an element that fails empties it again, and the stream
// keeps the failure. Writing stays with Qt's operator<<, whose wire form these read.

/// Values without a container inside: Qt's or the type's own operator>> (Qt's string and byte-array
/// readers grow with the bytes that actually arrive).
template <typename T>
void readValue(QDataStream &stream, T &value);
template <typename T>
void readValue(QDataStream &stream, QVector<T> &vector);
template <typename T>
void readValue(QDataStream &stream, QList<T> &list);
template <typename T>
void readValue(QDataStream &stream, QSet<T> &set);
/// A repeated key is kept as a further entry, as Qt's own reader does.
template <typename Key, typename T>
void readValue(QDataStream &stream, QMap<Key, T> &map);
template <typename Key, typename T>
void readValue(QDataStream &stream, QHash<Key, T> &hash);
/// A class derived from a container needs its own overload: the generic form above would match it first.
void readValue(QDataStream &stream, QStringList &list);
/// The variant form of stream version 11; lists, maps and hashes inside go through these readers.
void readValue(QDataStream &stream, QVariant &variant);

namespace readers {

/// Reads a container's element count; a count larger than the bytes left (on a device that knows
/// its size) marks the stream ReadCorruptData, since every element takes at least one byte.
bool readCount(QDataStream &stream, quint32 &count);

inline bool failed(const QDataStream &stream)
{
    return stream.status() != QDataStream::Ok;
}

template <typename Container, typename Element = typename Container::value_type>
void readSequence(QDataStream &stream, Container &container)
{
    container.clear();
    quint32 count = 0;
    if (!readCount(stream, count))
        return;
    for (quint32 i = 0; i < count; ++i) {
        Element element{};
        readValue(stream, element);
        if (failed(stream)) {
            container.clear();
            return;
        }
        container << element;
    }
}

// Reads into the multi-valued form (QMultiMap, QMultiHash) and hands the result over as a whole.
template <typename Multi, typename Container>
void readAssociative(QDataStream &stream, Container &container)
{
    container.clear();
    quint32 count = 0;
    if (!readCount(stream, count))
        return;
    Multi entries;
    for (quint32 i = 0; i < count; ++i) {
        typename Multi::key_type key{};
        typename Multi::mapped_type mapped{};
        readValue(stream, key);
        if (!failed(stream))
            readValue(stream, mapped);
        if (failed(stream))
            return;
        entries.insert(key, mapped);
    }
    container = entries;
}

} // namespace readers

template <typename T>
void readValue(QDataStream &stream, T &value)
{
    stream >> value;
}

template <typename T>
void readValue(QDataStream &stream, QVector<T> &vector)
{
    readers::readSequence(stream, vector);
}

template <typename T>
void readValue(QDataStream &stream, QList<T> &list)
{
    readers::readSequence(stream, list);
}

template <typename T>
void readValue(QDataStream &stream, QSet<T> &set)
{
    readers::readSequence(stream, set);
}

template <typename Key, typename T>
void readValue(QDataStream &stream, QMap<Key, T> &map)
{
    readers::readAssociative<QMultiMap<Key, T>>(stream, map);
}

template <typename Key, typename T>
void readValue(QDataStream &stream, QHash<Key, T> &hash)
{
    readers::readAssociative<QMultiHash<Key, T>>(stream, hash);
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
