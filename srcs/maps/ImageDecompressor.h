#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QVariantMap>
#include <QVector>

#include <optional>

class QThreadPool;

/// Decodes the image parts of one stream's events (a robot's cost maps, the map directory's previews) on the
/// console's decoding pool and relays the results into its own thread. One event is decoded at a time and only
/// the newest waits: an event handed in while another waits replaces it, so a peer that sends faster than the
/// pool decodes costs one event's work, not a queue.
class ImageDecompressor : public QObject
{
    Q_OBJECT
public:
    /// Where the compressed bytes of one image lie, what travels with its result, the format it is wanted in
    /// (Format_Invalid: as decoded) and the box it is decoded to fit in (invalid: as sent).
    struct Part
    {
        /// The image is the slice [offset, offset + size), the whole data for a negative size: the parts of an
        /// event share one copy of the bytes.
        QByteArray data;
        int offset = 0;
        int size = -1;
        QVariantMap parameters;
        QImage::Format format = QImage::Format_Invalid;
        QSize bound;
    };

    explicit ImageDecompressor(QObject* parent = nullptr);

    /// Decodes the parts now, or once the event being decoded is done. `eventParameters` come back with
    /// `eventDecoded`.
    void decode(const QList<Part>& parts, const QVariantMap& eventParameters);

    /// The console's own pool for peer images, a few threads; the transport serializes on the global one.
    static QThreadPool* pool();

signals:
    /// Each part of a decoded event, in the order handed in (a null image for a part that did not decode)...
    void imageReady(QImage image, QVariantMap parameters);
    /// ...and then the event itself.
    void eventDecoded(QVariantMap eventParameters);

private:
    struct Event
    {
        QList<Part> parts;
        QVariantMap parameters;
    };

    void start(Event event);
    void partDecoded(int index, const QImage& image);
    void finish();

    bool m_decoding = false;
    Event m_current;
    QVector<QImage> m_images;
    int m_outstanding = 0;
    std::optional<Event> m_waiting;
};
