/*
 * Declares a container that takes job data as bytes, answers queries by robot id and is reachable
 * through a static pointer.
 */
#pragma once

#include <QByteArray>
#include <QObject>

class JobContainer : public QObject
{
    Q_OBJECT
public:
    explicit JobContainer(QObject* parent = nullptr);
    ~JobContainer() override;

    static JobContainer* _impl;

    void load(const QByteArray& data);
    int personTrackingEnabled(int robotId) const;
    int uniqueJobId() const;
};
