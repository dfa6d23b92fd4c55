#pragma once

#include <QByteArray>
#include <QObject>

class GoalPoseContainer : public QObject
{
    Q_OBJECT
public:
    explicit GoalPoseContainer(QObject* parent = nullptr);
    ~GoalPoseContainer() override;

    static GoalPoseContainer* _impl;

    void load(const QByteArray& data);
    int findFirstFreeId() const;
};
