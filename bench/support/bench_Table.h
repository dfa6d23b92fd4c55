#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace bench {

/// A plain-text table on standard output: a title, a header row, aligned rows and notes below.
class Table
{
public:
    Table(const QString &title, const QStringList &header);

    void addRow(const QStringList &cells);
    void addNote(const QString &note);
    void print() const;

private:
    QString m_title;
    QStringList m_header;
    QVector<QStringList> m_rows;
    QStringList m_notes;
};

/// A figure with three significant digits and no exponent ("0.512", "85.2", "12345").
QString formatNumber(double value);
/// "64 B", "4 KB", "60 KB", "4 MB" (powers of 1024).
QString formatBytes(int bytes);

} // namespace bench
