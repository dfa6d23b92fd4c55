/*
 * Receives plan and cost-map messages from the robot and hands the results to the owner's signals.
 * A plan is converted and emitted at once. A cost map takes a longer way: its message is split
 * into checked slices of one payload, ImageDecompressor decodes them, on_imageReady gathers the
 * decoded images, and on_eventDecoded merges them into m_costMap. That image persists between
 * events and is published only when a part carries EOF.
 */
#include "KorvellaSmartNavigationPlanner.h"

#include "ImageDecompressor.h"
#include "NavigationPlanPoint.h"
#include "PeerImageReader.h"
#include "PeerJson.h"
#include "RobotCom.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

/// The parts of a cost-map message that lie in its payload, within the message's pixel budget.
QList<ImageDecompressor::Part> partsToDecode(const QJsonArray& entries, const QByteArray& payload)
{
    // Keeps the entries in their order and drops those outside the payload or over the pixel
    // budget.
    QList<ImageDecompressor::Part> parts;
    qint64 pixels = 0;
    for (const QJsonValue& value : entries) {
        const QJsonObject part = value.toObject();
        // Offsets and sizes from the peer are checked in 64 bits before any slice.
        const qint64 offset = PeerJson::offsetOrSize(part.value(QStringLiteral("dataOffset")));
        const qint64 size = PeerJson::offsetOrSize(part.value(QStringLiteral("dataSize")));
        // The end is exclusive: in a payload of 1000 bytes, offset 900 with size 100 is kept and
        // with size 101 skipped.
        if (offset < 0 || size < 0 || offset + size > payload.size())
            continue;
        ImageDecompressor::Part slice;
        slice.data = payload;
        slice.offset = int(offset);
        slice.size = int(size);
        slice.parameters = part.toVariantMap();
        // The cost image is merged as ARGB; converted beside its decoding, not in the main thread.
        if (part.value(QStringLiteral("type")).toString() == QLatin1String("costMap"))
            slice.format = QImage::Format_ARGB32;
        // Wraps the slice without copying it, which holds only because payload outlives this use;
        // the size is taken before any decoding, so the budget is applied to what the image
        // declares.
        const QSize declared =
            PeerImageReader::declaredSize(QByteArray::fromRawData(payload.constData() + offset, int(size)));
        const qint64 area = qint64(declared.width()) * declared.height();
        if (!PeerImageReader::within(declared, PeerImageReader::maxImageSide)) {
            // An image too large to hold is treated as one that does not decode.
            slice.size = 0;
        } else if (pixels + area > KorvellaSmartNavigationPlanner::maxPixels) {
            qDebug().noquote().nospace() << "cost-map part skipped: the message's images exceed "
                                         << KorvellaSmartNavigationPlanner::maxPixels << " pixels";
            // Drops this part alone: its area is not added, so a smaller one later in the list may
            // still fit.
            continue;
        } else {
            pixels += area;
        }
        // A part with its size set to 0 is still listed, so its parameters, such as type and EOF,
        // go to the decoder with it.
        parts.append(slice);
    }
    return parts;
}

} // namespace

KorvellaSmartNavigationPlanner::KorvellaSmartNavigationPlanner(const tiv::korvella::api2::ComId& id,
                                                               RobotCom* robotCom)
    : QObject(nullptr)
    , tiv::korvella::api2::SmartNavigationPlanner(id)
    , m_owner(robotCom)
    , m_relay(new ImageDecompressor(this))
{
    // The two slots work as a pair: the first collects images, the second closes the event. An
    // event's images must therefore arrive before its eventDecoded, or they would be merged with
    // the next event.
    connect(m_relay, &ImageDecompressor::imageReady, this, &KorvellaSmartNavigationPlanner::on_imageReady);
    connect(m_relay, &ImageDecompressor::eventDecoded, this, &KorvellaSmartNavigationPlanner::on_eventDecoded);
}

// Emits a plan for every message. JSON that does not parse, or has no DATA array, gives an empty
// plan, which replaces the previous one for the listeners; a missing coordinate or cost counts as
// 0.
void KorvellaSmartNavigationPlanner::smartNavigationPlannerEvent(const char* jsonData, unsigned int jsonDataSize,
                                                                 const char*, unsigned int)
{
    const QByteArray json(jsonData, int(jsonDataSize));
    qDebug().noquote().nospace() << "smartnavigationplannerEvent";
    qDebug().noquote().nospace() << json;
    NavigationPlan plan;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError) {
        const QJsonArray points =
            PeerJson::capped(document.object().value(QStringLiteral("DATA")).toArray(), "navigation plan");
        plan.reserve(points.size());
        for (const QJsonValue& value : points) {
            const QJsonObject point = value.toObject();
            plan.append(NavigationPlanPoint(point.value(QStringLiteral("x")).toDouble(),
                                            point.value(QStringLiteral("y")).toDouble(),
                                            point.value(QStringLiteral("c")).toDouble()));
        }
    }
    emit m_owner->navigationPlanChanged(plan);
}

// Unlike a plan message, a cost-map message without JSON, without payload or with unparsable JSON
// is dropped, and the last map stays as it is.
void KorvellaSmartNavigationPlanner::smartNavigationCostMapEvent(const char* jsonData, unsigned int jsonDataSize,
                                                                 const char* data, unsigned int dataSize)
{
    const QByteArray json(jsonData, int(jsonDataSize));
    qDebug().noquote().nospace() << "KorvellaSmartNavigationPlanner::smartNavigationCostMapEvent";
    qDebug().noquote().nospace() << json;
    if (json.isEmpty() || dataSize == 0)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    const QJsonObject header = document.object();
    QVariantMap geometry;
    // A key missing from the header is stored as 0, so all three are present for every event and
    // none keeps an older value.
    for (const char* key : {"resolution", "offsetx", "offsety"})
        geometry.insert(QLatin1String(key), header.value(QLatin1String(key)).toDouble());

    // One copy of the payload, which every part slices.
    const QByteArray payload(data, int(dataSize));
    const QList<ImageDecompressor::Part> parts =
        partsToDecode(PeerJson::capped(header.value(QStringLiteral("INFO")).toArray(), "cost-map parts", maxParts),
                      payload);
    // The header's geometry travels with its event, so that a published image never takes a later one's.
    m_relay->decode(parts, geometry);
}

// Only collects; merging waits for on_eventDecoded, because a mask may be decoded before the cost
// image it belongs to.
void KorvellaSmartNavigationPlanner::on_imageReady(QImage image, QVariantMap parameters)
{
    m_decodedParts.append(DecodedPart{image, parameters});
}

void KorvellaSmartNavigationPlanner::on_eventDecoded(QVariantMap geometry)
{
    for (auto key = geometry.constBegin(); key != geometry.constEnd(); ++key)
        m_costMapParameters.insert(key.key(), key.value());
    // The cost image goes first, so that a mask finds the image of its own event whatever its place in the list.
    std::stable_sort(m_decodedParts.begin(), m_decodedParts.end(), [](const DecodedPart& a, const DecodedPart& b) {
        // True only when a is a cost map and b is not, so two parts of the same kind compare equal
        // and the stable sort keeps their order: mask, cost map, mask becomes cost map, mask,
        // mask.
        const QString costMap = QStringLiteral("costMap");
        return a.parameters.value(QStringLiteral("type")).toString() == costMap
               && b.parameters.value(QStringLiteral("type")).toString() != costMap;
    });
    bool endOfMap = false;
    for (const DecodedPart& part : qAsConst(m_decodedParts)) {
        merge(part.image, part.parameters);
        endOfMap = endOfMap || part.parameters.value(QStringLiteral("EOF")).toBool();
    }
    // Emptied whether or not the map is published, so that the next event starts with its own
    // parts only.
    m_decodedParts.clear();
    // Published once every part of the event is merged, whichever part carried EOF.
    if (endOfMap)
        emit m_owner->costMapChanged(m_costMap, m_costMapParameters);
}

// A cost map replaces the held image, while a mask changes it in place; other types are ignored.
// The conversion to ARGB32 gives applyMask one QRgb per pixel.
void KorvellaSmartNavigationPlanner::merge(const QImage& image, const QVariantMap& parameters)
{
    const QString type = parameters.value(QStringLiteral("type")).toString();
    qDebug().noquote().nospace() << "on_imageReady " << type;
    if (type == QLatin1String("costMap")) {
        qDebug().noquote().nospace() << "costMap == type" << "  width:" << image.width() << "  height:" << image.height();
        m_costMap = image.convertToFormat(QImage::Format_ARGB32);
    } else if (type == QLatin1String("alphaMask")) {
        qDebug().noquote().nospace() << "type == alphaMask" << "  format:" << int(image.format());
        applyMask(image);
    }
}

// Clears the cost-map pixels whose mask bit is set. The mask is read as one bit per pixel, highest
// bit first: x = 10 lies in byte 1 under 0x80 >> 2, which is 0x20.
void KorvellaSmartNavigationPlanner::applyMask(const QImage& mask)
{
    // Equal sizes keep both row pointers within their images; without a cost map the sizes differ
    // and the mask is dropped.
    if (mask.isNull() || mask.size() != m_costMap.size())
        return;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* bits = mask.constScanLine(y);
        // The non-const scanLine detaches the image first if its data is shared, so a copy
        // published earlier does not change.
        auto* pixels = reinterpret_cast<QRgb*>(m_costMap.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            if (bits[x / 8] & (0x80 >> (x % 8)))
                pixels[x] = 0;
        }
    }
}
