/*
 * Keeps the drawings in a map of maps, robot id first and key second, and brings one source's set
 * into line with the document it sends. loadData notes the keys filed for the robot, strikes off
 * those the document sets again through setLine, setCircle, setImage and setText, and hands the
 * rest to removeObjects. The setters find or file the drawing, then fill it with values and emit
 * objectAdded last, so that a listener finds a new drawing complete. Removal takes drawings out of
 * the maps before it deletes them.
 */
#include "DebugObjects.h"

#include "CircleDebugObject.h"
#include "DebugLines.h"
#include "FreedMemory.h"
#include "ImageDebugObject.h"
#include "LineDebugObject.h"
#include "PeerImageReader.h"
#include "PeerJson.h"
#include "TextDebugObject.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QSet>
#include <QVector>

#include <algorithm>

DebugObjects* DebugObjects::_impl = nullptr;

DebugObjects::DebugObjects()
    : QObject(nullptr)
{
}

DebugObjects::~DebugObjects()
{
    // The maps hold plain pointers, and a QMap does not delete what its pointers lead to.
    reset();
    // Cleared only if it points here, so that the end of one registry leaves another reachable.
    if (_impl == this)
        _impl = nullptr;
}

template<typename Kind>
Kind* DebugObjects::drawingFor(int robotId, const QString& cs, const QString& key, bool* created)
{
    *created = false;
    // Refused before the lookup, so a drawing already filed under the key stays as it was. The
    // setters return early on the null.
    if (cs == QLatin1String("robot") && robotId < 0) {
        qDebug().noquote().nospace() << "Cannot create object in robot coordinate system for robotId " << robotId;
        return nullptr;
    }
    DebugObject* existing = object(robotId, key);
    // The cast gives null both for a missing drawing and for one of another kind; existing tells
    // the two apart below.
    if (auto* drawing = qobject_cast<Kind*>(existing))
        return drawing;
    // When a key held a line and now asks for a circle, the line must go first: the insert below
    // would overwrite its pointer and leak it.
    if (existing)
        removeObject(robotId, key);
    auto* drawing = new Kind(key, robotId, cs);
    objectsByRobot[robotId].insert(key, drawing);
    *created = true;
    return drawing;
}

// The setters call this after update. A drawing updated in place is not announced again, as it
// tells of its changes itself.
template<typename Kind>
void DebugObjects::announceIfNew(Kind*, bool created, int robotId, const QString& key)
{
    if (created)
        emit objectAdded(robotId, key);
}

void DebugObjects::setLine(int robotId, QString cs, const QString& key, double x0, double y0, double x1, double y1,
                           QString color, double width)
{
    bool created;
    auto* line = drawingFor<LineDebugObject>(robotId, cs, key, &created);
    if (!line)
        return;
    line->update(x0, y0, x1, y1, color, width);
    announceIfNew(line, created, robotId, key);
}

void DebugObjects::setCircle(int robotId, QString cs, const QString& key, double x, double y, double radius,
                             double lineWidth, QString color, QString fillColor)
{
    bool created;
    auto* circle = drawingFor<CircleDebugObject>(robotId, cs, key, &created);
    if (!circle)
        return;
    circle->update(x, y, radius, lineWidth, color, fillColor);
    announceIfNew(circle, created, robotId, key);
}

void DebugObjects::setImage(int robotId, QString cs, const QString& key, const QImage& image, double x, double y,
                            double opacity)
{
    bool created;
    auto* drawing = drawingFor<ImageDebugObject>(robotId, cs, key, &created);
    if (!drawing)
        return;
    drawing->update(image, x, y, opacity);
    announceIfNew(drawing, created, robotId, key);
}

// Does not go through drawingFor, so the check for a robot's frame does not apply to texts. The
// key comes out of the data; a missing one reads as an empty string and is filed as that.
void DebugObjects::setText(int robotId, QVariantMap data)
{
    const QString key = data.value(QStringLiteral("key")).toString();
    DebugObject* existing = object(robotId, key);
    auto* text = qobject_cast<TextDebugObject*>(existing);
    const bool created = !text;
    if (!text) {
        if (existing)
            removeObject(robotId, key);
        // A text has no frame of its own: it reads robot -1 and the map, wherever it is filed.
        text = new TextDebugObject(key, -1, QString());
        objectsByRobot[robotId].insert(key, text);
    }
    text->setData(data);
    announceIfNew(text, created, robotId, key);
}

DebugObject* DebugObjects::takeObject(QMap<QString, DebugObject*>& drawings, int robotId, const QString& key)
{
    // An unknown key gives null, so callers may pass keys that are not filed. What is returned is
    // the caller's to delete.
    DebugObject* drawing = drawings.take(key);
    if (drawing)
        qCDebug(debugLines).noquote().nospace() << "Remove robotId:" << robotId << " key:" << key;
    return drawing;
}

void DebugObjects::removeObject(int robotId, const QString& key)
{
    // Unlike operator[], find adds no empty map for an unknown robot. Deleting the null that an
    // unknown key gives does nothing.
    auto robot = objectsByRobot.find(robotId);
    if (robot != objectsByRobot.end())
        delete takeObject(*robot, robotId, key);
}

void DebugObjects::removeObjects(int robotId, QStringList keys)
{
    auto robot = objectsByRobot.find(robotId);
    if (robot == objectsByRobot.end())
        return;
    QVector<DebugObject*> removed;
    // A key named twice gives null the second time and is skipped, so no drawing is deleted twice.
    for (const QString& key : qAsConst(keys)) {
        if (DebugObject* drawing = takeObject(*robot, robotId, key))
            removed << drawing;
    }
    deleteInOrderMade(removed);
}

void DebugObjects::removeObjects(int robotId)
{
    // An unknown robot id gives an empty map and nothing to delete. The robot's own entry goes
    // too, while the overload with keys leaves it in place.
    deleteInOrderMade(objectsByRobot.take(robotId).values().toVector());
}

void DebugObjects::reset()
{
    // Set aside so that the registry is empty before the first drawing is destroyed: a lookup made
    // meanwhile finds nothing instead of a drawing half gone.
    const QMap<int, QMap<QString, DebugObject*>> all = objectsByRobot;
    objectsByRobot.clear();
    QVector<DebugObject*> drawings;
    // Collected across the robots, so that one sort puts the whole lot in order.
    for (const auto& robot : all) {
        for (DebugObject* drawing : robot)
            drawings << drawing;
    }
    deleteInOrderMade(drawings);
}

void DebugObjects::deleteInOrderMade(QVector<DebugObject*> drawings)
{
    // Whatever follows the drawings (the map's items, made in the same order) then finds each one's part at the
    // front of its lists, instead of searching them once per drawing.
    std::sort(drawings.begin(), drawings.end(),
              [](const DebugObject* a, const DebugObject* b) { return a->serial() < b->serial(); });
    qDeleteAll(drawings);
    // A document that leaves nothing over ends up here with an empty list and asks for no memory
    // to be returned.
    if (!drawings.isEmpty())
        FreedMemory::returnSoon();
}

QVariant DebugObjects::getObject(int robotId, QString key) const
{
    const auto robot = objectsByRobot.constFind(robotId);
    // An unknown robot gives an invalid variant, undefined to a script; an unknown key of a known
    // robot gives a variant holding a null pointer.
    if (robot == objectsByRobot.cend())
        return QVariant();
    DebugObject* drawing = robot->value(key, nullptr);
    // The registry owns its drawings; a script it hands one to would otherwise take it as its own. Marked only
    // here, as it costs each drawing a block of the engine's data, and most drawings never meet a script.
    if (drawing)
        QQmlEngine::setObjectOwnership(drawing, QQmlEngine::CppOwnership);
    return QVariant::fromValue(drawing);
}

DebugObject* DebugObjects::object(int robotId, const QString& key) const
{
    return objectsByRobot.value(robotId).value(key, nullptr);
}

QImage DebugObjects::getImage(int robotId, const QString& key) const
{
    // A drawing of another kind under the key counts as missing and gives a null image.
    auto* drawing = qobject_cast<ImageDebugObject*>(object(robotId, key));
    return drawing ? drawing->image() : QImage();
}

void DebugObjects::loadData(int robotId, const QByteArray& json, const QByteArray& payload)
{
    // A document of thousands of drawings is megabytes of text: formatted only when debug lines are written.
    qCDebug(debugLines).noquote().nospace() << "DebugObjects::loadData " << json;
    // Ascending, as the registry files them; looked up in a set, so that each entry costs the same however many
    // drawings there are.
    const QStringList filedKeys = objectsByRobot.value(robotId).keys();
    // Begins with the keys filed so far; what is still in it at the end was not applied from this
    // document.
    QSet<QString> keysToRemove(filedKeys.cbegin(), filedKeys.cend());
    // Walks the list rather than the set, which has no fixed order, so that the keys are taken and
    // logged in ascending order.
    const auto removeLeftOver = [&] {
        QStringList leftOver;
        for (const QString& key : filedKeys) {
            if (keysToRemove.contains(key))
                leftOver << key;
        }
        removeObjects(robotId, leftOver);
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Text that does not parse counts as an empty document: the source's earlier drawings go, and
    // dataLoaded is still emitted. A root that is an array parses, but gives an empty object and
    // ends the same way below.
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote().nospace() << error.errorString();
        removeLeftOver();
        emit dataLoaded();
        return;
    }
    const QJsonObject root = document.object();
    // One allowance of entries for the whole document, spent in the order the arrays are applied.
    int allowance = PeerJson::maxEntries;
    // If the lines take 7 entries of an allowance of 10, the circles, images and texts share the 3
    // left.
    const auto entries = [&root, &allowance](const char* name) {
        const QJsonArray array = root.value(QLatin1String(name)).toArray();
        const QJsonArray taken = PeerJson::capped(array, name, allowance);
        allowance -= taken.size();
        return taken;
    };
    // A missing value, or one of another type, reads as an empty string here and as 0 in number: a
    // width written as the string "2" becomes 0.
    const auto text = [](const QJsonObject& entry, const char* name) {
        return entry.value(QLatin1String(name)).toString();
    };
    const auto number = [](const QJsonObject& entry, const char* name) {
        return entry.value(QLatin1String(name)).toDouble();
    };

    // The order of the four loops decides between kinds: a key used by a line and then applied as
    // a circle ends as the circle, since drawingFor replaces the line.
    for (const QJsonValue& value : entries("lines")) {
        const QJsonObject entry = value.toObject();
        const QString key = text(entry, "key");
        keysToRemove.remove(key);
        setLine(robotId, text(entry, "cs"), key, number(entry, "x0"), number(entry, "y0"), number(entry, "x1"),
                number(entry, "y1"), text(entry, "color"), number(entry, "width"));
    }
    for (const QJsonValue& value : entries("circles")) {
        const QJsonObject entry = value.toObject();
        const QString key = text(entry, "key");
        keysToRemove.remove(key);
        setCircle(robotId, text(entry, "cs"), key, number(entry, "x"), number(entry, "y"), number(entry, "radius"),
                  number(entry, "lineWidth"), text(entry, "color"), text(entry, "fillColor"));
    }
    // The images of one document replace the source's: together they may hold this many decoded pixels.
    qint64 pixelsLeft = maxImagePixels;
    for (const QJsonValue& value : entries("images")) {
        const QJsonObject entry = value.toObject();
        const QString key = text(entry, "key");
        // Compared in 64 bits, so that no offset and size from the peer can wrap around.
        const qint64 offset = PeerJson::offsetOrSize(entry.value(QStringLiteral("offset")));
        const qint64 size = PeerJson::offsetOrSize(entry.value(QStringLiteral("size")));
        // With a payload of 100 bytes, offset 60 and size 40 pass and size 41 does not. A skipped
        // image leaves its key in keysToRemove, so an older drawing under it is removed unless
        // another entry sets it.
        if (offset < 0 || size < 0 || offset + size > payload.size()) {
            qDebug().noquote().nospace() << "Error loading image with key " << key << " from data - offset:" << offset << " size:" << size
                     << " is larger than payloadData.size:" << payload.size();
            continue;
        }
        const QByteArray bytes = payload.mid(int(offset), int(size));
        // Judged by the size the image announces, before it is decoded.
        const QSize declared = PeerImageReader::declaredSize(bytes);
        // An exact fit passes: four squares of maxImageSide use up the allowance, and one more
        // pixel is too much. The loop goes on, as a smaller image may still fit.
        if (declared.isValid() && qint64(declared.width()) * declared.height() > pixelsLeft) {
            qDebug().noquote().nospace() << "Error loading image with key " << key << " from data - offset:" << offset << " size:" << size
                     << " is beyond the document's allowance of " << maxImagePixels << " image pixels";
            continue;
        }
        const QImage image = PeerImageReader::read(bytes, nullptr, PeerImageReader::maxImageSide);
        if (image.isNull()) {
            qDebug().noquote().nospace() << "Error loading image with key " << key << " from data - offset:" << offset << " size:" << size;
            continue;
        }
        // Charged by the decoded size once decoding has worked, so a broken picture takes nothing
        // from those after it.
        pixelsLeft -= qint64(image.width()) * image.height();
        keysToRemove.remove(key);
        setImage(robotId, text(entry, "cs"), key, image, number(entry, "x"), number(entry, "y"),
                 number(entry, "opacity"));
    }
    for (const QJsonValue& value : entries("texts")) {
        const QJsonObject entry = value.toObject();
        keysToRemove.remove(text(entry, "key"));
        // Passed whole, since DebugTextItem tells a key that is absent from one that is given.
        setText(robotId, entry.toVariantMap());
    }
    // Left until the loops have struck off their keys; dataLoaded follows, so that its listeners
    // see the final set.
    removeLeftOver();
    emit dataLoaded();
}
