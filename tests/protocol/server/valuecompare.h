/*
 * Checks whether two lists of recorded arguments are equal and, if not, says where they first
 * part. The list comparison walks both lists in step and hands each pair to a single-value
 * comparison, which picks a typed == from a table keyed by meta type id or falls back to
 * QVariant's own. The result is text, so a test can compare it with an empty string and print it
 * on failure.
 */
#pragma once

#include "serverfixture.h"

#include <QHostAddress>
#include <QSize>
#include <QVariant>
#include <QVector>

#include <functional>

// Compares signal arguments recorded as QVariants with expected values, including the types for which
// QVariant has no comparison of its own.
namespace servertest {

template<typename T>
bool equalAs(const QVariant &a, const QVariant &b)
{
    return qvariant_cast<T>(a) == qvariant_cast<T>(b);
}

inline bool sameValue(const QVariant &actual, const QVariant &expected)
{
    // Without this check QVariant's == may convert first, so the int 1 would equal the string "1".
    if (actual.userType() != expected.userType())
        return false;
    // Built on the first call, as these ids are assigned at run time. A custom type that is
    // neither listed here nor has a registered comparator does not get its contents compared.
    static const QHash<int, std::function<bool(const QVariant &, const QVariant &)>> comparisons = {
        {qMetaTypeId<QVector<float>>(), equalAs<QVector<float>>},
        {qMetaTypeId<QVector<int>>(), equalAs<QVector<int>>},
        {qMetaTypeId<QVector<bool>>(), equalAs<QVector<bool>>},
        {qMetaTypeId<QVector<tiv::korvella::rpc::GrapplerServoInfo>>(),
         equalAs<QVector<tiv::korvella::rpc::GrapplerServoInfo>>},
        {qMetaTypeId<QMap<QString, QVector<QSize>>>(), equalAs<QMap<QString, QVector<QSize>>>},
        {qMetaTypeId<tiv::korvella::rpc::ProcessStatus>(), equalAs<tiv::korvella::rpc::ProcessStatus>},
        {qMetaTypeId<tiv::korvella::rpc::ProcessOutput>(), equalAs<tiv::korvella::rpc::ProcessOutput>},
        {qMetaTypeId<tiv::rpc::ClientInfo>(), equalAs<tiv::rpc::ClientInfo>},
        {qMetaTypeId<tiv::rpc::ClientInfoSet>(), equalAs<tiv::rpc::ClientInfoSet>},
        {qMetaTypeId<QHostAddress>(), equalAs<QHostAddress>},
    };
    const auto comparison = comparisons.find(actual.userType());
    return comparison == comparisons.end() ? actual == expected : (*comparison)(actual, expected);
}

/// Empty when the lists hold the same values, else a description of the first difference.
inline QString difference(const QVariantList &actual, const QVariantList &expected)
{
    // Must come first, as the loop indexes both lists by the size of actual.
    if (actual.size() != expected.size())
        return QStringLiteral("%1 arguments instead of %2").arg(actual.size()).arg(expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        if (!sameValue(actual.at(i), expected.at(i)))
            return QStringLiteral("argument %1 (%2) differs: %3 instead of %4")
                .arg(i)
                .arg(QString::fromLatin1(expected.at(i).typeName()), actual.at(i).toString(), expected.at(i).toString());
    }
    return QString();
}

} // namespace servertest
