/*
 * Reads values from a peer's JSON and answers bad input with a default or a marker value instead
 * of an error. records() cuts the array before it converts the elements, so the limit bounds the
 * conversion too.
 */
#include "PeerJson.h"

#include <QDebug>

#include <cmath>
#include <limits>

QJsonArray PeerJson::capped(const QJsonArray& array, const char* what)
{
    return capped(array, what, maxEntries);
}

QJsonArray PeerJson::capped(const QJsonArray& array, const char* what, int allowance)
{
    // For an allowance of 0 or less the result is empty.
    if (array.size() <= allowance)
        return array;
    qDebug().noquote().nospace() << what << ": only the first " << allowance << " of " << array.size()
                                 << " entries are taken";
    QJsonArray head;
    for (int i = 0; i < allowance; ++i)
        head.append(array.at(i));
    return head;
}

QList<QJsonObject> PeerJson::records(const QJsonObject& document, const QString& key, const char* what)
{
    const QJsonArray array = capped(document.value(key).toArray(), what);
    QList<QJsonObject> result;
    result.reserve(array.size());
    // A wrong element keeps its place as an empty object, so positions still match those in the
    // array.
    for (const QJsonValue& element : array)
        result << element.toObject();
    return result;
}

int PeerJson::integer(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Checked before the cast, because converting a double outside the range of int is undefined.
    // 3.0 reads as 3, while 3.5 and 3000000000 read as 0.
    if (std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

double PeerJson::number(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

QString PeerJson::text(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString();
}

qint64 PeerJson::offsetOrSize(const QJsonValue& value)
{
    constexpr double largest = 9007199254740992.0; // 2^53, where doubles stop counting every integer
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Written as a negation so that NaN, which fails every comparison, is turned away as well.
    if (!(std::fabs(number) <= largest) || std::floor(number) != number)
        return -1;
    return qint64(number);
}
