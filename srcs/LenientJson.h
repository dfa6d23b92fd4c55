#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

/// Reads the fleet server's JSON documents leniently: a member that is missing or of the wrong kind reads as its
/// default, so that one bad field never costs a whole record.
class LenientJson
{
public:
    /// Most records taken from one document; a peer cannot make us build more objects than this.
    static const int maxEntries;

    /// A 32-bit integer; missing, not a number, not integral or out of range reads as 0.
    static int integer(const QJsonObject& object, const QString& key);
    /// Missing or not a number reads as 0.
    static double number(const QJsonObject& object, const QString& key);
    /// Missing or not a string reads as empty.
    static QString text(const QJsonObject& object, const QString& key);
    /// The elements of the array member `key`, at most maxEntries of them (the rest is logged and dropped); an
    /// element that is not an object reads as an empty object.
    static QList<QJsonObject> records(const QJsonObject& document, const QString& key, const char* reader);
};
