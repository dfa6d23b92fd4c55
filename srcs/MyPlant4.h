#pragma once

#include "tiv_korvella_api2_Plant4.h"

#include <QObject>

/// The fleet-server link: sends the layout edits to the fleet server over the fleet connection.
class MyPlant4 : public QObject, public tiv::korvella::api2::Plant4
{
    Q_OBJECT
public:
    MyPlant4();
    ~MyPlant4() override;

    static MyPlant4* _impl;
};
