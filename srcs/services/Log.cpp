/*
 * Holds messages as list-model rows and, while enabled, mirrors them to a text file. insert() adds
 * a row, trims the oldest one and then appends to the file; switching the log on, or changing its
 * path while it is on, writes the file anew from the rows held. The path is kept in QSettings
 * between runs, whereas the enabled flag starts as false.
 */
#include "Log.h"

#include <QFile>
#include <QSettings>
#include <QTextStream>

Log* Log::_impl = nullptr;

Log::Log(QObject* parent)
    : QAbstractListModel(parent)
    , m_fileName(QSettings().value(QStringLiteral("logfile")).toString())
{
}

Log::~Log()
{
    if (_impl == this)
        _impl = nullptr;
}

int Log::rowCount(const QModelIndex&) const
{
    return m_messages.size();
}

QVariant Log::data(const QModelIndex& index, int role) const
{
    // A row out of range and an unknown role both give a placeholder text, so even Qt::DisplayRole
    // reads as "na".
    if (index.row() < 0 || index.row() >= m_messages.size())
        return QStringLiteral("index out of range");
    switch (role) {
    case MessageRole:
        return m_messages.at(index.row()).message;
    case DetailRole:
        return m_messages.at(index.row()).detail;
    default:
        return QStringLiteral("na");
    }
}

QHash<int, QByteArray> Log::roleNames() const
{
    return {{MessageRole, "message"}, {DetailRole, "detail"}};
}

void Log::insert(const LogMessage& message)
{
    beginInsertRows(QModelIndex(), m_messages.size(), m_messages.size());
    m_messages.append(message);
    endInsertRows();
    // One insert adds one row, so one removal is enough: message 1001 drops row 0 and leaves 1000.
    if (m_messages.size() > maxRows) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_messages.removeFirst();
        endRemoveRows();
    }
    if (m_enabled)
        appendToFile({message});
    emit newMessage();
}

QString Log::fileName() const
{
    return m_fileName;
}

bool Log::enabled() const
{
    return m_enabled;
}

void Log::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    emit enabledChanged();
    if (on)
        rewriteFile();
}

void Log::setUrl(const QUrl& url)
{
    const QString path = url.toLocalFile();
    if (path == m_fileName)
        return;
    m_fileName = path;
    emit fileNameChanged();
    // The file at the former path stays as it is; one already at the new path is replaced.
    if (m_enabled)
        rewriteFile();
    QSettings().setValue(QStringLiteral("logfile"), m_fileName);
}

QUrl Log::url() const
{
    return QUrl::fromLocalFile(m_fileName);
}

void Log::rewriteFile() const
{
    if (m_fileName.isEmpty())
        return;
    // appendToFile() opens for appending, so the old content would otherwise stay in front of the
    // rows.
    QFile::remove(m_fileName);
    appendToFile(m_messages);
}

void Log::appendToFile(const QList<LogMessage>& messages) const
{
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    for (const LogMessage& message : messages)
        out << "-----  " << message.detail << "  -----\n" << message.message << '\n';
}
