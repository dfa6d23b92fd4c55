/*
 * Declares a container reached only through statics: call init() first, then singleton().
 */
#pragma once

#include <QByteArray>
#include <QObject>

class NavAreaContainer : public QObject
{
    Q_OBJECT
public:
    static void init();
    static NavAreaContainer* singleton();

    void setAreas(const QByteArray& data);

private:
    static NavAreaContainer* s_singleton;
};
