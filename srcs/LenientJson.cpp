/*
 * Reads single fields and record lists from JSON objects, replacing whatever does not fit with a
 * default instead of reporting an error.
 */
#include "LenientJson.h"

#include <QDebug>
#include <QJsonValue>

#include <cmath>
#include <limits>

const int LenientJson::maxEntries = 10000;

int LenientJson::integer(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is checked before the cast, because converting an out-of-range double to int is
    // undefined. 3.0 gives 3, while 3.5 and 3000000000 give 0.
    if (std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

double LenientJson::number(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

QString LenientJson::text(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString();
}

QList<QJsonObject> LenientJson::records(const QJsonObject& document, const QString& key, const char* reader)
{
    const QJsonArray array = document.value(key).toArray();
    QList<QJsonObject> result;
    // A missing key yields an empty array and thus an empty list. Of 10003 elements, 10000 are
    // taken and 3 are logged as dropped.
    const int taken = qMin(array.size(), maxEntries);
    result.reserve(taken);
    for (int i = 0; i < taken; ++i)
        result << array.at(i).toObject();
    if (array.size() > taken)
        qDebug() << reader << "dropped" << array.size() - taken << "entries beyond" << maxEntries;
    return result;
}
