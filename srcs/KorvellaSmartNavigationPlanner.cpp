/*
 * Turns planner callbacks, which bring JSON and raw bytes, into signals of the owning RobotCom. A
 * plan is parsed and emitted in one go. A cost map takes a longer path: a pool task decodes each
 * image part, partDecoded gathers the results, and the relay then hands them in order to
 * on_imageReady, which merges them into m_costMap. m_event numbers the cost-map events, so that
 * late results of an older one can be told apart.
 */
#include "KorvellaSmartNavigationPlanner.h"

#include "ImageDecompressor.h"
#include "ImageDecompressorTask.h"
#include "NavigationPlanPoint.h"
#include "PeerImageReader.h"
#include "PeerJson.h"
#include "RobotCom.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

KorvellaSmartNavigationPlanner::KorvellaSmartNavigationPlanner(const tiv::korvella::api2::ComId& id,
                                                               RobotCom* robotCom)
    : QObject(nullptr)
    , tiv::korvella::api2::SmartNavigationPlanner(id)
    , m_owner(robotCom)
    , m_relay(new ImageDecompressor(this))
{
    m_relay->setMaxThreadCount(1);
    // The tasks are not connected to on_imageReady directly: their results pass through
    // partDecoded, which emits this relay signal itself.
    connect(m_relay, &ImageDecompressor::imageReady, this, &KorvellaSmartNavigationPlanner::on_imageReady);
}

void KorvellaSmartNavigationPlanner::smartNavigationPlannerEvent(const char* jsonData, unsigned int jsonDataSize,
                                                                 const char*, unsigned int)
{
    // Copies exactly jsonDataSize bytes, so the input needs no terminating zero.
    const QByteArray json(jsonData, int(jsonDataSize));
    qDebug().noquote().nospace() << "smartnavigationplannerEvent";
    qDebug().noquote().nospace() << json;
    NavigationPlan plan;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // After a parse error the plan stays empty but is still emitted below, so receivers replace
    // the old plan with an empty one.
    if (error.error == QJsonParseError::NoError) {
        const QJsonArray points =
            PeerJson::capped(document.object().value(QStringLiteral("DATA")).toArray(), "navigation plan");
        plan.reserve(points.size());
        for (const QJsonValue& value : points) {
            const QJsonObject point = value.toObject();
            // A coordinate that is missing or not a number reads as 0; the point is kept.
            plan.append(NavigationPlanPoint(point.value(QStringLiteral("x")).toDouble(),
                                            point.value(QStringLiteral("y")).toDouble(),
                                            point.value(QStringLiteral("c")).toDouble()));
        }
    }
    emit m_owner->navigationPlanChanged(plan);
}

void KorvellaSmartNavigationPlanner::smartNavigationCostMapEvent(const char* jsonData, unsigned int jsonDataSize,
                                                                 const char* data, unsigned int dataSize)
{
    const QByteArray json(jsonData, int(jsonDataSize));
    qDebug().noquote().nospace() << "KorvellaSmartNavigationPlanner::smartNavigationCostMapEvent";
    qDebug().noquote().nospace() << json;
    // Returning here, or after a parse error, leaves m_event untouched, so parts of the previous
    // event still count.
    if (json.isEmpty() || dataSize == 0)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    const QJsonObject header = document.object();
    for (const char* key : {"resolution", "offsetx", "offsety"})
        m_costMapParameters.insert(QLatin1String(key), header.value(QLatin1String(key)).toDouble());

    // A new event makes the results of older ones worthless: they are dropped as they arrive.
    const quint64 event = ++m_event;
    // The counter and the list belong to the newest event only; tasks of older events may still be
    // running and are ignored when they report.
    m_partsOutstanding = 0;
    m_decodedParts.clear();
    const qint64 payloadSize = dataSize;
    const QJsonArray parts = PeerJson::capped(header.value(QStringLiteral("INFO")).toArray(), "cost-map parts");
    for (const QJsonValue& value : parts) {
        const QJsonObject part = value.toObject();
        // The whole JSON object travels with the image, because merge and on_imageReady later read
        // "type" and "EOF" from it.
        const QVariantMap parameters = part.toVariantMap();
        // Offsets and sizes from the peer are checked in 64 bits before any slice.
        const qint64 offset = PeerJson::offsetOrSize(part.value(QStringLiteral("dataOffset")));
        const qint64 size = PeerJson::offsetOrSize(part.value(QStringLiteral("dataSize")));
        // The range may end exactly at the payload's end. With 1000 payload bytes, offset 900 and
        // size 100 pass, while size 200 ends at 1100 and the part is skipped without being
        // counted.
        if (offset < 0 || size < 0 || offset + size > payloadSize)
            continue;
        // A copy of the slice, since the task decodes it later on another thread, independently of
        // the callback's buffer.
        QByteArray bytes(data + offset, int(size));
        // An image too large to hold is treated as one that does not decode.
        if (!PeerImageReader::fits(bytes, PeerImageReader::maxImageSide))
            bytes.clear();
        // A part with cleared bytes still gets a task: it reports a null image and so keeps the
        // count right. The empty colour table leaves the pixels as decoded.
        auto* task = new ImageDecompressorTask(bytes, parameters, QMap<unsigned int, unsigned int>());
        // With m_relay as context the lambda runs in the relay's thread, not on the pool thread,
        // and the captured event number ties the result to its event.
        connect(task, &ImageDecompressorTask::imageReady, m_relay,
                [this, event](const QImage& image, const QVariantMap& parameters) {
                    partDecoded(event, image, parameters);
                });
        ++m_partsOutstanding;
        // Tasks run in parallel on the global pool, so parts can finish in any order.
        QThreadPool::globalInstance()->start(task);
    }
}

// Holds results back until the event is complete. With three parts the counter goes 3, 2, 1, 0,
// and only the third result releases them all.
void KorvellaSmartNavigationPlanner::partDecoded(quint64 event, const QImage& image, const QVariantMap& parameters)
{
    // A stale result must not lower the counter, which already counts the parts of a newer event.
    if (event != m_event)
        return;
    m_decodedParts.append(DecodedPart{image, parameters});
    if (--m_partsOutstanding > 0)
        return;
    // The cost image goes first, so that a mask finds the image of its own event whatever finished first.
    std::stable_sort(m_decodedParts.begin(), m_decodedParts.end(), [](const DecodedPart& a, const DecodedPart& b) {
        // True only when a is a cost image and b is not; other pairs compare as equal and, the
        // sort being stable, keep their arrival order.
        const QString costMap = QStringLiteral("costMap");
        return a.parameters.value(QStringLiteral("type")).toString() == costMap
               && b.parameters.value(QStringLiteral("type")).toString() != costMap;
    });
    // Taken into a local list first, so that a handler which starts a new event and clears the
    // member cannot disturb the loop.
    const QList<DecodedPart> parts = m_decodedParts;
    m_decodedParts.clear();
    // The relay is a child of this object and shares its thread, so on_imageReady handles each
    // part before the next is emitted.
    for (const DecodedPart& part : parts)
        emit m_relay->imageReady(part.image, part.parameters);
}

void KorvellaSmartNavigationPlanner::on_imageReady(QImage image, QVariantMap parameters)
{
    merge(image, parameters);
    // A missing EOF reads as false. The deep copy gives receivers an image of their own, apart
    // from later merges into m_costMap.
    if (parameters.value(QStringLiteral("EOF")).toBool())
        emit m_owner->costMapChanged(m_costMap.copy(), m_costMapParameters);
}

void KorvellaSmartNavigationPlanner::merge(const QImage& image, const QVariantMap& parameters)
{
    const QString type = parameters.value(QStringLiteral("type")).toString();
    qDebug().noquote().nospace() << "on_imageReady " << type;
    if (type == QLatin1String("costMap")) {
        qDebug().noquote().nospace() << "costMap == type" << "  width:" << image.width() << "  height:" << image.height();
        // applyMask writes this image as QRgb, hence the fixed 32-bit format. A null image leaves
        // a null cost map, which no mask will then match in size.
        m_costMap = image.convertToFormat(QImage::Format_ARGB32);
    } else if (type == QLatin1String("alphaMask")) {
        qDebug().noquote().nospace() << "type == alphaMask" << "  format:" << int(image.format());
        applyMask(image);
    }
}

void KorvellaSmartNavigationPlanner::applyMask(const QImage& mask)
{
    if (mask.isNull() || mask.size() != m_costMap.size())
        return;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* bits = mask.constScanLine(y);
        auto* pixels = reinterpret_cast<QRgb*>(m_costMap.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            // The mask is read as one bit per pixel, highest bit first: x = 10 tests byte 1 with
            // 0x80 >> 2 = 0x20. A set bit makes the cost-map pixel fully transparent.
            if (bits[x / 8] & (0x80 >> (x % 8)))
                pixels[x] = 0;
        }
    }
}
