/*
 * Pairs a bounded list of messages in memory with an optional file on disk. QML reads the rows
 * through two roles, switches the file on or off and picks its path.
 */
#pragma once

#include "LogMessage.h"

#include <QAbstractListModel>
#include <QList>
#include <QUrl>

/// The newest diagnostic messages as a list model, optionally appended to a text file.
class Log : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    // Starts above Qt::UserRole to keep clear of Qt's own roles.
    enum Roles { MessageRole = Qt::UserRole + 1, DetailRole };

    // Limits the rows in memory; the file can grow past it until it is rewritten.
    static const int maxRows = 1000;

    explicit Log(QObject* parent = nullptr);
    ~Log() override;

    static Log* _impl;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void insert(const LogMessage& message);

    QString fileName() const;
    bool enabled() const;
    void setEnabled(bool on);
    // The fileName property has no setter, so QML changes the path through this call.
    Q_INVOKABLE void setUrl(const QUrl& url);
    Q_INVOKABLE QUrl url() const;

signals:
    void newMessage();
    void enabledChanged();
    void fileNameChanged();

private:
    void rewriteFile() const;
    void appendToFile(const QList<LogMessage>& messages) const;

    // Oldest first; the position in the list is the model row.
    QList<LogMessage> m_messages;
    QString m_fileName;
    bool m_enabled = false;
};
