#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

/// Reads a peer's JSON documents within bounds and leniently: a member that is missing or of the wrong kind reads
/// as its default, so that one bad field never costs a whole record, and no document makes us build more than
/// maxEntries records.
class PeerJson
{
public:
    static constexpr int maxEntries = 10000;

    /// The array itself, or its first maxEntries entries with a debug line naming what was cut.
    static QJsonArray capped(const QJsonArray& array, const char* what);
    /// The same for an array that shares its document's maxEntries with others: at most `allowance` entries.
    static QJsonArray capped(const QJsonArray& array, const char* what, int allowance);
    /// The elements of the array member `key`, capped as above; an element that is not an object reads as an
    /// empty object.
    static QList<QJsonObject> records(const QJsonObject& document, const QString& key, const char* what);
    /// A 32-bit integer; missing, not a number, not integral or out of range reads as 0.
    static int integer(const QJsonObject& object, const QString& key);
    /// Missing or not a number reads as 0.
    static double number(const QJsonObject& object, const QString& key);
    /// Missing or not a string reads as empty.
    static QString text(const QJsonObject& object, const QString& key);
    /// An offset or a size: a whole number within +-2^53 as a 64-bit integer; missing or of another type reads
    /// 0, a fraction or a number too large to count exactly gives -1, which no slice accepts.
    static qint64 offsetOrSize(const QJsonValue& value);
};
