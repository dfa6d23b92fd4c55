#pragma once

#include <QJsonArray>
#include <QJsonValue>

/// Reads a peer's JSON documents within bounds: entries per array, integers that fit.
class PeerJson
{
public:
    static constexpr int maxEntries = 10000;

    /// The array itself, or its first maxEntries entries with a debug line naming what was cut.
    static QJsonArray capped(const QJsonArray& array, const char* what);
    /// A whole number within +-2^53 as an integer; missing or of another type reads 0 as lenient JSON does,
    /// a fraction or a number too large to count gives -1.
    static qint64 integer(const QJsonValue& value);
};
