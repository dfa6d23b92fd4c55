#pragma once

#include "DebugObject.h"
#include "PeerImageReader.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

/// Every drawing that the robots and the fleet server asked for, by robot id and key. Each source sends its
/// complete set of drawings as one document; the registry creates, updates and removes drawings to match it.
class DebugObjects : public QObject
{
    Q_OBJECT
public:
    static DebugObjects* _impl;
    /// The decoded pixels that the images of one document may hold together, spent in document order: a few
    /// pictures of the largest size an image may have, so that a document cannot ask for more memory than that.
    static constexpr qint64 maxImagePixels = 4 * qint64(PeerImageReader::maxImageSide) * PeerImageReader::maxImageSide;

    DebugObjects();
    ~DebugObjects() override;

    void loadData(int robotId, const QByteArray& json, const QByteArray& payload);
    void setLine(int robotId, QString cs, const QString& key, double x0, double y0, double x1, double y1,
                 QString color, double width);
    void setCircle(int robotId, QString cs, const QString& key, double x, double y, double radius, double lineWidth,
                   QString color, QString fillColor);
    void setImage(int robotId, QString cs, const QString& key, const QImage& image, double x, double y,
                  double opacity);
    void setText(int robotId, QVariantMap data);
    Q_INVOKABLE void removeObject(int robotId, const QString& key);
    void removeObjects(int robotId, QStringList keys);
    void removeObjects(int robotId);
    Q_INVOKABLE void reset();
    Q_INVOKABLE QVariant getObject(int robotId, QString key) const;
    /// The robot's drawing under the key, or null.
    DebugObject* object(int robotId, const QString& key) const;
    QImage getImage(int robotId, const QString& key) const;

signals:
    void objectAdded(int robotId, QString key);
    /// A document was applied: the drawings it added have each been announced.
    void dataLoaded();

private:
    /// The drawing of that kind under the key, updated in place, or a new one replacing any other kind there;
    /// null when a drawing in the robot's frame is asked for without a robot.
    template<typename Kind>
    Kind* drawingFor(int robotId, const QString& cs, const QString& key, bool* created);
    /// Takes the drawing under the key out of the robot's drawings, if there is one.
    static DebugObject* takeObject(QMap<QString, DebugObject*>& drawings, int robotId, const QString& key);
    /// Deletes the drawings in the order they were made.
    static void deleteInOrderMade(QVector<DebugObject*> drawings);
    template<typename Kind>
    void announceIfNew(Kind* drawing, bool created, int robotId, const QString& key);

    QMap<int, QMap<QString, DebugObject*>> objectsByRobot;
};
