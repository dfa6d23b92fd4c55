#pragma once

#include "DebugObjectWatcher.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

/// One drawing that a robot or the fleet server asked the map to show, filed under a robot id and a key.
class DebugObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int type READ type CONSTANT)
    Q_PROPERTY(int z READ z CONSTANT)
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString color READ color NOTIFY dataChanged)
    Q_PROPERTY(int robotId READ robotId CONSTANT)
    Q_PROPERTY(QString cs READ cs CONSTANT)
    Q_PROPERTY(QVariantMap data READ data WRITE setData NOTIFY dataChanged)
public:
    enum DebugObjectType { PointType = 0, LineType = 1, RectangleType = 2, CircleType = 3, ImageType = 4, TextType = 5 };
    Q_ENUM(DebugObjectType)

    ~DebugObject() override;

    int type() const;
    int z() const;
    QString key() const;
    QString color() const;
    void setColor(const QString& color);
    int robotId() const;
    QString cs() const;
    QVariantMap data() const;
    void setData(const QVariantMap& data);
    /// Counts up with every drawing made: the order in which the drawings were made.
    quint64 serial() const { return m_serial; }
    /// The one watcher told of the drawing's changes and its end, besides the signals; null for none.
    void setWatcher(DebugObjectWatcher* watcher) { m_watcher = watcher; }

signals:
    void removed();
    void dataChanged();

protected:
    DebugObject(DebugObjectType type, const QString& key, int robotId, const QString& cs);
    /// Tells of a change of the drawing's values.
    void changed();

private:
    const quint64 m_serial;
    const DebugObjectType m_type;
    const QString m_key;
    QString m_color = QStringLiteral("black");
    const int m_robotId;
    const QString m_cs;
    QVariantMap m_data;
    DebugObjectWatcher* m_watcher = nullptr;
};
