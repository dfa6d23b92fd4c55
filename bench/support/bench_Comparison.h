#pragma once

#include <QString>
#include <QStringList>

namespace bench {

/// One figure measured through the transport and on the raw-socket baseline in the same run, with the
/// ratio transport / baseline and, where one is set, whether the ratio meets its goal.
struct Comparison
{
    enum Goal { NoGoal, AtMost, AtLeast };

    QString name;
    double transport = 0;
    double baseline = 0;
    QString unit;
    Goal goal = NoGoal;
    double goalRatio = 0;

    double ratio() const;
    /// "", "met" or "SHORT".
    QString verdict() const;
    /// Cells for the columns of header().
    QStringList cells() const;
    static QStringList header(const QString &baselineName = QStringLiteral("raw sockets"));
};

} // namespace bench
