/*
 * Splits an event into one pool task per part, gathers the images by part index and, when the last
 * has reported, emits them in order, followed by the event itself. While an event is under way,
 * decode() only fills the single waiting slot, which finish() empties by starting that event. The
 * bookkeeping needs no lock because it is touched only in this object's thread.
 */
#include "ImageDecompressor.h"

#include "ImageDecompressorTask.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace {

void waitForDecodingPool();

struct DecodingPool : QThreadPool
{
    DecodingPool()
    {
        // Half the cores, kept within 1 to 4: 1 core gives 0, raised to 1; 6 give 3; 16 give 8,
        // cut to 4.
        setMaxThreadCount(qBound(1, QThread::idealThreadCount() / 2, 4));
        // Like the global pool's, its threads end with the application object instead of outliving it.
        qAddPostRoutine(waitForDecodingPool);
    }
};

Q_GLOBAL_STATIC(DecodingPool, decodingPool)

void waitForDecodingPool()
{
    decodingPool()->waitForDone();
}

} // namespace

ImageDecompressor::ImageDecompressor(QObject* parent)
    : QObject(parent)
{
}

QThreadPool* ImageDecompressor::pool()
{
    return decodingPool();
}

void ImageDecompressor::decode(const QList<Part>& parts, const QVariantMap& eventParameters)
{
    Event event{parts, eventParameters};
    if (m_decoding)
        m_waiting = std::move(event);
    else
        start(std::move(event));
}

void ImageDecompressor::start(Event event)
{
    m_decoding = true;
    m_current = std::move(event);
    m_images = QVector<QImage>(m_current.parts.size());
    m_outstanding = m_current.parts.size();
    // Without parts no task would ever report back, and m_decoding would stay set.
    if (m_outstanding == 0) {
        finish();
        return;
    }
    for (int index = 0; index < m_current.parts.size(); ++index) {
        const Part& part = m_current.parts.at(index);
        auto* task = new ImageDecompressorTask(part.data, part.parameters, QMap<unsigned int, unsigned int>());
        task->setFormat(part.format);
        task->setSlice(part.offset, part.size);
        task->setBound(part.bound);
        // The task emits on a pool thread; with this object as context the lambda runs in this
        // object's thread.
        connect(task, &ImageDecompressorTask::imageReady, this,
                [this, index](const QImage& image) { partDecoded(index, image); });
        pool()->start(task);
    }
}

void ImageDecompressor::partDecoded(int index, const QImage& image)
{
    m_images[index] = image;
    if (--m_outstanding == 0)
        finish();
}

void ImageDecompressor::finish()
{
    // Moved to locals and reset before emitting, since a slot may call decode() and start the next
    // event at once.
    const Event done = std::move(m_current);
    const QVector<QImage> images = std::move(m_images);
    m_current = Event();
    m_images.clear();
    m_decoding = false;
    for (int index = 0; index < done.parts.size(); ++index)
        emit imageReady(images.at(index), done.parts.at(index).parameters);
    emit eventDecoded(done.parameters);
    if (m_waiting && !m_decoding) {
        Event next = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(next));
    }
}
