/*
 * Turns a transport figure and its baseline into one table row. The ratio comes from the two
 * figures, the verdict from the ratio and the goal, and the cells follow the column order of the
 * header.
 */
#include "bench_Comparison.h"

#include "bench_Table.h"

namespace bench {

double Comparison::ratio() const
{
    return baseline > 0 ? transport / baseline : 0;
}

// Judges the unrounded ratio, while the table shows two decimals: with AtLeast 0.8, a ratio of
// 0.796 reads 0.80x and is still SHORT.
QString Comparison::verdict() const
{
    switch (goal) {
    case AtMost:
        return ratio() <= goalRatio ? QStringLiteral("met") : QStringLiteral("SHORT");
    case AtLeast:
        return ratio() >= goalRatio ? QStringLiteral("met") : QStringLiteral("SHORT");
    case NoGoal:
        break;
    }
    return QString();
}

QStringList Comparison::cells() const
{
    QString goalText;
    if (goal != NoGoal)
        goalText = QStringLiteral("%1 %2x %3")
                       .arg(goal == AtMost ? QStringLiteral("<=") : QStringLiteral(">="))
                       .arg(goalRatio, 0, 'f', 2)
                       .arg(verdict());
    return {name,
            formatNumber(transport) + QLatin1Char(' ') + unit,
            formatNumber(baseline) + QLatin1Char(' ') + unit,
            QString::number(ratio(), 'f', 2) + QLatin1Char('x'),
            goalText};
}

QStringList Comparison::header(const QString &baselineName)
{
    return {QStringLiteral("figure"), QStringLiteral("transport"), baselineName, QStringLiteral("ratio"),
            QStringLiteral("goal")};
}

} // namespace bench
