/*
 * Bounds what is taken from JSON: array length and whole-number range.
 */
#include "PeerJson.h"

#include <QDebug>

#include <cmath>

QJsonArray PeerJson::capped(const QJsonArray& array, const char* what)
{
    // Exactly maxEntries entries still pass uncut.
    if (array.size() <= maxEntries)
        return array;
    qDebug().noquote().nospace() << what << ": only the first " << maxEntries << " of " << array.size() << " entries are taken";
    QJsonArray head;
    for (int i = 0; i < maxEntries; ++i)
        head.append(array.at(i));
    return head;
}

qint64 PeerJson::integer(const QJsonValue& value)
{
    constexpr double largest = 9007199254740992.0; // 2^53, where doubles stop counting every integer
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The negated comparison also catches NaN. 7.0 gives 7, 2.5 gives -1, and a string has already
    // given 0.
    if (!(std::fabs(number) <= largest) || std::floor(number) != number)
        return -1;
    return qint64(number);
}
