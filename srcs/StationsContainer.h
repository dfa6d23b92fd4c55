/*
 * Declares a QObject with a static instance pointer that its destructor resets.
 */
#pragma once

#include <QByteArray>
#include <QObject>

class StationsContainer : public QObject
{
    Q_OBJECT
public:
    explicit StationsContainer(QObject* parent = nullptr);
    ~StationsContainer() override;

    static StationsContainer* _impl;

    void load(const QByteArray& data);
};
