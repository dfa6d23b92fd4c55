#include "MapDecompressorImpl.h"

#include "DecodingGate.h"
#include "PeerImageReader.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QVector>

#include <algorithm>
#include <cstdlib>
#include <future>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

const QRgb unknownCell = 0xFFCDCDCD;
const uchar unknownGrey = 205;

QVector<QRgb> withUnknownTransparent(QVector<QRgb> table)
{
    for (QRgb& colour : table) {
        if (colour == unknownCell)
            colour = 0;
    }
    return table;
}

/// A new ARGB image. A map of several thousand cells a side is tens of megabytes, and faulting that in page by
/// page costs more than filling it: on Linux the buffer asks for large pages and is faulted in at once, by the
/// thread that makes it.
QImage newArgbImage(int width, int height)
{
#ifdef Q_OS_LINUX
    const size_t largePage = size_t(2) << 20;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes >= largePage) {
        const size_t length = (bytes + largePage - 1) / largePage * largePage;
        if (void* buffer = std::aligned_alloc(largePage, length)) {
            madvise(buffer, length, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
            // Kernels without this advice refuse it, and the pages fault in as they are filled.
            madvise(buffer, length, MADV_POPULATE_WRITE);
#endif
            return QImage(static_cast<uchar*>(buffer), width, height, width * 4, QImage::Format_ARGB32,
                          [](void* data) { std::free(data); }, buffer);
        }
    }
#endif
    return QImage(width, height, QImage::Format_ARGB32);
}

/// The blank made beforehand when it fits the decoded image, else a new one.
QImage argbImageOfSize(QImage blank, const QSize& size)
{
    if (blank.size() == size && blank.format() == QImage::Format_ARGB32)
        return blank;
    return newArgbImage(size.width(), size.height());
}

/// One pass over 8-bit palette indices, each looked up in a 256-entry table.
QImage lookUp(const QImage& indices, const QVector<QRgb>& table, QImage blank)
{
    QImage image = argbImageOfSize(std::move(blank), indices.size());
    if (image.isNull())
        return image;
    QRgb lookUpTable[256] = {};
    std::copy(table.constBegin(), table.constBegin() + qMin(table.size(), 256), lookUpTable);
    const int width = indices.width();
    for (int y = 0; y < indices.height(); ++y) {
        const uchar* index = indices.constScanLine(y);
        QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            pixel[x] = lookUpTable[index[x]];
    }
    return image;
}

QRgb mapPixelOfGrey(uchar grey)
{
    return grey == unknownGrey ? 0 : qRgb(grey, grey, grey);
}

/// One row of grey cells as map pixels: opaque grey, the unknown grey transparent.
void greyRowToMap(const uchar* grey, QRgb* pixel, int width)
{
    int x = 0;
#ifdef __SSE2__
    // A table look-up per cell costs more than writing the pixels; sixteen cells at a time, each grey byte is
    // spread over blue, green, red and alpha, alpha forced opaque, and unknown cells cleared. The pixels are
    // streamed past the cache, which a map of this size would only flush.
    for (; x < width && reinterpret_cast<quintptr>(pixel + x) % 16 != 0; ++x)
        pixel[x] = mapPixelOfGrey(grey[x]);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000));
    const __m128i unknown = _mm_set1_epi8(char(unknownGrey));
    for (; x + 16 <= width; x += 16) {
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + x));
        const __m128i isUnknown = _mm_cmpeq_epi8(cells, unknown);
        const __m128i cellPairs[2] = {_mm_unpacklo_epi8(cells, cells), _mm_unpackhi_epi8(cells, cells)};
        const __m128i unknownPairs[2] = {_mm_unpacklo_epi8(isUnknown, isUnknown),
                                         _mm_unpackhi_epi8(isUnknown, isUnknown)};
        for (int half = 0; half < 2; ++half) {
            const __m128i low = _mm_or_si128(_mm_unpacklo_epi16(cellPairs[half], cellPairs[half]), opaque);
            const __m128i high = _mm_or_si128(_mm_unpackhi_epi16(cellPairs[half], cellPairs[half]), opaque);
            __m128i* out = reinterpret_cast<__m128i*>(pixel + x + 8 * half);
            _mm_stream_si128(out, _mm_andnot_si128(_mm_unpacklo_epi16(unknownPairs[half], unknownPairs[half]), low));
            _mm_stream_si128(out + 1,
                             _mm_andnot_si128(_mm_unpackhi_epi16(unknownPairs[half], unknownPairs[half]), high));
        }
    }
#endif
    for (; x < width; ++x)
        pixel[x] = mapPixelOfGrey(grey[x]);
}

QImage greyToMap(const QImage& grey, QImage blank)
{
    QImage image = argbImageOfSize(std::move(blank), grey.size());
    if (image.isNull())
        return image;
    for (int y = 0; y < grey.height(); ++y)
        greyRowToMap(grey.constScanLine(y), reinterpret_cast<QRgb*>(image.scanLine(y)), grey.width());
#ifdef __SSE2__
    // Streamed stores are ordered with nothing else; the image goes to another thread next.
    _mm_sfence();
#endif
    return image;
}

/// For a grey or palette PNG, the map image to be filled, made on a thread of its own while the decoder
/// runs: the kernel clears tens of megabytes for it, which would otherwise add to the decoding time. Other
/// formats are converted in place and need none.
std::future<QImage> blankForMap(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader header(&buffer, "png");
    header.setAutoDetectImageFormat(false);
    const QSize size = header.size();
    const QImage::Format format = header.imageFormat();
    const bool widened = format == QImage::Format_Grayscale8 || format == QImage::Format_Indexed8;
    if (!widened || !size.isValid() || size.width() > PeerImageReader::maxMapSide ||
        size.height() > PeerImageReader::maxMapSide)
        return {};
    return std::async(std::launch::async, newArgbImage, size.width(), size.height());
}

} // namespace

MapDecompressorImpl::MapDecompressorImpl(const QString& name)
    : m_name(name)
{
    qDebug() << "MapDecompressorImpl" << " name:" << m_name;
}

QImage MapDecompressorImpl::toMapImage(QImage decoded, QImage blank)
{
    if (decoded.isNull())
        return QImage();
    if (decoded.format() == QImage::Format_Indexed8)
        return lookUp(decoded, withUnknownTransparent(decoded.colorTable()), std::move(blank));
    if (decoded.format() == QImage::Format_Grayscale8)
        return greyToMap(decoded, std::move(blank));
    if (decoded.format() == QImage::Format_Mono || decoded.format() == QImage::Format_MonoLSB) {
        QImage palette = decoded;
        palette.setColorTable(withUnknownTransparent(decoded.colorTable()));
        return palette.convertToFormat(QImage::Format_ARGB32);
    }
    // Not shared any more, so RGB32 becomes ARGB32 in place: its padding byte is already 0xFF.
    QImage image = std::move(decoded);
    image.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
        QRgb* const end = pixel + image.width();
        for (; pixel != end; ++pixel) {
            if (*pixel == unknownCell)
                *pixel = 0;
        }
    }
    return image;
}

void MapDecompressorImpl::offer(const QByteArray& data, const QVariantMap& parameters)
{
    QMutexLocker lock(&m_waitingLock);
    const bool decodeScheduled = m_waiting.has_value();
    m_waiting = CompressedMap{data, parameters};
    if (!decodeScheduled)
        QMetaObject::invokeMethod(this, &MapDecompressorImpl::decodeWaiting, Qt::QueuedConnection);
}

void MapDecompressorImpl::decodeWaiting()
{
    std::optional<CompressedMap> map;
    {
        QMutexLocker lock(&m_waitingLock);
        map.swap(m_waiting);
    }
    if (map)
        setCompressedMap(map->data, map->parameters);
}

void MapDecompressorImpl::setCompressedMap(QByteArray data, QVariantMap parameters)
{
    DecodingGate::instance().pass();
    std::future<QImage> blank = blankForMap(data);
    QImage decoded = PeerImageReader::read(data, "png", PeerImageReader::maxMapSide);
    qDebug() << "MapDecompressorImpl::setCompressedMap " << m_name << decoded.width() << decoded.height()
             << parameters;
    emit mapChanged(toMapImage(std::move(decoded), blank.valid() ? blank.get() : QImage()), parameters);
}
