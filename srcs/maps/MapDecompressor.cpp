/*
 * Runs a worker object in its own thread's event loop, passes compressed maps to it and relays its
 * images.
 */
#include "MapDecompressor.h"

#include "MapDecompressorImpl.h"

#include <QDebug>

MapDecompressor::MapDecompressor(const QString& name)
    : m_name(name)
{
    start(QThread::currentThread()->priority());
    // run() sets m_worker on the new thread; without this wait the connect below could see null.
    m_workerReady.acquire();
    connect(m_worker, &MapDecompressorImpl::mapChanged, this, &MapDecompressor::mapChanged);
}

MapDecompressor::~MapDecompressor()
{
    qDebug() << "~MapDecompressor" << " name:" << m_name;
    quit();
    wait();
}

void MapDecompressor::setCompressedMap(const QByteArray& data, QVariantMap parameters)
{
    m_worker->offer(data, parameters);
}

void MapDecompressor::run()
{
    m_worker = new MapDecompressorImpl(m_name);
    m_workerReady.release();
    exec();
    delete m_worker;
    m_worker = nullptr;
}
