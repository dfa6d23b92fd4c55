/*
 * Declares a QObject that accepts network data as bytes and has a static instance pointer.
 */
#pragma once

#include <QByteArray>
#include <QObject>

class PathNetwork : public QObject
{
    Q_OBJECT
public:
    explicit PathNetwork(QObject* parent = nullptr);
    ~PathNetwork() override;

    static PathNetwork* _impl;

    void setNetwork(const QByteArray& data);
};
