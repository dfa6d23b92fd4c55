/*
 * Declares the entry points for debug data, given per robot id as JSON plus payload bytes, and a
 * public static instance pointer.
 */
#pragma once

#include <QByteArray>
#include <QObject>

/// The debug drawings of every robot.
class DebugObjects : public QObject
{
    Q_OBJECT
public:
    explicit DebugObjects(QObject* parent = nullptr);
    ~DebugObjects() override;

    static DebugObjects* _impl;

    void removeObjects(int robotId);
    void loadData(int robotId, const QByteArray& jsonData, const QByteArray& payloadData);
};
