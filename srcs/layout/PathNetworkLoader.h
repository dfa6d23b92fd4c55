#pragma once

#include "PathNetworkDocument.h"

#include <QByteArray>
#include <QObject>
#include <QThreadPool>

#include <memory>

/// Reads the path-network documents that the path network and the navigation areas both take, each document
/// once: a small one at once, a large one on a worker thread of its own while the window goes on. A document that
/// comes while another is read replaces the one waiting; a document read last is not read again.
class PathNetworkLoader : public QObject
{
    Q_OBJECT
public:
    /// Documents up to this size are read at once, in a few milliseconds.
    static const int maxBytesReadAtOnce;

    PathNetworkLoader();
    ~PathNetworkLoader() override;

    /// The loader of the process, held by each of its users and gone with the last of them.
    static std::shared_ptr<PathNetworkLoader> shared();

    /// Reads `bytes`: documentRead follows, at once or after the worker's read, unless a newer document is asked
    /// for before the worker begins.
    void read(const QByteArray& bytes);

signals:
    /// `document` is null for bytes that PathNetworkReader refuses.
    void documentRead(const QByteArray& bytes, const std::shared_ptr<const PathNetworkDocument>& document);

private:
    void readNextOnWorker();
    void finish(const QByteArray& bytes, const std::shared_ptr<const PathNetworkDocument>& document);

    QThreadPool m_worker;
    bool m_workerBusy = false;
    QByteArray m_reading;
    QByteArray m_waiting;
    bool m_hasLast = false;
    QByteArray m_lastBytes;
    std::shared_ptr<const PathNetworkDocument> m_last;
};
