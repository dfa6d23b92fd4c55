/*
 * Collects rows and notes as text and lays them out only when printed, since a column is as wide
 * as its widest cell. Two helpers turn figures and sizes into short cell texts.
 */
#include "bench_Table.h"

#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace bench {

Table::Table(const QString &title, const QStringList &header) : m_title(title), m_header(header)
{
}

void Table::addRow(const QStringList &cells)
{
    m_rows.append(cells);
}

void Table::addNote(const QString &note)
{
    m_notes.append(note);
}

void Table::print() const
{
    // The header sets the number of columns: cells beyond it are neither measured nor printed, and
    // a shorter row ends early.
    QVector<int> widths(m_header.size(), 0);
    auto widen = [&widths](const QStringList &cells) {
        for (int i = 0; i < cells.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths[i], cells.at(i).size());
    };
    widen(m_header);
    for (const QStringList &row : m_rows)
        widen(row);

    QTextStream out(stdout);
    auto printRow = [&out, &widths](const QStringList &cells) {
        QString line;
        for (int i = 0; i < cells.size() && i < widths.size(); ++i) {
            // The first column is a name and reads best left-aligned; figures line up on the right.
            line += i == 0 ? cells.at(i).leftJustified(widths[i]) : cells.at(i).rightJustified(widths[i]);
            line += QStringLiteral("  ");
        }
        out << line.trimmed() << '\n';
    };

    out << '\n' << m_title << '\n';
    printRow(m_header);
    int total = 0;
    for (int width : widths)
        total += width + 2;
    // Every column counts its width and a gap of two, less the gap after the last: widths 5 and 8
    // give 15 dashes.
    out << QString(total - 2, QLatin1Char('-')) << '\n';
    for (const QStringList &row : m_rows)
        printRow(row);
    for (const QString &note : m_notes)
        out << "  " << note << '\n';
    out.flush();
    std::fflush(stdout);
}

QString formatNumber(double value)
{
    // The sign plays no part in choosing the decimals: -85.23 becomes "-85.2".
    const double magnitude = std::fabs(value);
    int decimals = 0;
    if (magnitude < 1)
        decimals = 3;
    else if (magnitude < 10)
        decimals = 2;
    else if (magnitude < 100)
        decimals = 1;
    return QString::number(value, 'f', decimals);
}

QString formatBytes(int bytes)
{
    // The shifts round down to whole units, so 1536 bytes read "1 KB".
    if (bytes >= (1 << 20))
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(bytes >> 10);
    return QStringLiteral("%1 B").arg(bytes);
}

} // namespace bench
