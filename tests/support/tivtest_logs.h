#pragma once

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QVariant>

#include <algorithm>

namespace tivtest {

/// Whether a spy on a log(QString message, int level) signal caught a line of that level containing `part`.
inline bool hasLogLine(const QSignalSpy &logs, int level, const QString &part)
{
    return std::any_of(logs.cbegin(), logs.cend(), [&](const QList<QVariant> &line) {
        return line.at(1).toInt() == level && line.at(0).toString().contains(part);
    });
}

} // namespace tivtest
