#pragma once

#include "Pose.h"

/// A person tracked by a robot: position in the map frame, the tracker's id and whether the robot follows it.
class Person : public Pose
{
    Q_OBJECT
    Q_PROPERTY(int id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
public:
    Person();

    int id() const;
    void setId(int id);
    bool selected() const;
    void setSelected(bool selected);

signals:
    void idChanged();
    void selectedChanged();

private:
    int m_id = -1;
    bool m_selected = false;
};
