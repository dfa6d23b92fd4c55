/*
 * Declares a receiver of layout and status data, each passed as a raw pointer with its byte count.
 */
#pragma once

#include <QByteArray>
#include <QObject>

class PathStatus : public QObject
{
    Q_OBJECT
public:
    explicit PathStatus(QObject* parent = nullptr);
    ~PathStatus() override;

    static PathStatus* _impl;

    void setLayout(const char* data, unsigned int size);
    void setStatus(const char* data, unsigned int size);
};
