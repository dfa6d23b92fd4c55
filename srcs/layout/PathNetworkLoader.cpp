/*
 * Turns document bytes into records and announces the result by documentRead, with a one-thread
 * pool for large input. The pool only parses; flags, cache and signal are handled on the loader's
 * own thread, so they need no lock.
 */
#include "PathNetworkLoader.h"

#include "PathNetworkReader.h"

const int PathNetworkLoader::maxBytesReadAtOnce = 64 * 1024;

PathNetworkLoader::PathNetworkLoader()
{
    m_worker.setMaxThreadCount(1);
}

PathNetworkLoader::~PathNetworkLoader()
{
    // The worker's job uses this object to post its result, so it must end before the members go.
    m_worker.waitForDone();
}

std::shared_ptr<PathNetworkLoader> PathNetworkLoader::shared()
{
    // A weak pointer, so that this static does not itself keep the loader alive.
    static std::weak_ptr<PathNetworkLoader> loader;
    std::shared_ptr<PathNetworkLoader> held = loader.lock();
    if (!held) {
        held = std::make_shared<PathNetworkLoader>();
        loader = held;
    }
    return held;
}

void PathNetworkLoader::read(const QByteArray& bytes)
{
    // The flag tells "nothing read yet" from a read of empty bytes. Refused documents are
    // remembered too, as null.
    if (m_hasLast && bytes == m_lastBytes) {
        emit documentRead(bytes, m_last);
        return;
    }
    if (bytes.size() <= maxBytesReadAtOnce) {
        finish(bytes, PathNetworkReader::read(bytes));
        return;
    }
    if (m_workerBusy && bytes == m_reading)
        return;
    m_waiting = bytes;
    readNextOnWorker();
}

void PathNetworkLoader::readNextOnWorker()
{
    if (m_workerBusy || m_waiting.isEmpty())
        return;
    m_workerBusy = true;
    m_reading = m_waiting;
    m_waiting.clear();
    m_worker.start([this, bytes = m_reading] {
        std::shared_ptr<const PathNetworkDocument> document = PathNetworkReader::read(bytes);
        QMetaObject::invokeMethod(
            this,
            [this, bytes, document] {
                // Cleared before finish(), whose listeners may call read() and start the next job;
                // the call below then finds the worker busy and returns.
                m_workerBusy = false;
                m_reading.clear();
                finish(bytes, document);
                readNextOnWorker();
            },
            Qt::QueuedConnection);
    });
}

void PathNetworkLoader::finish(const QByteArray& bytes, const std::shared_ptr<const PathNetworkDocument>& document)
{
    m_hasLast = true;
    m_lastBytes = bytes;
    m_last = document;
    emit documentRead(bytes, document);
}
