#pragma once

#include <QJsonObject>

class Pose;

/// What every entry of a hall-layout document gives: its id and its pose.
struct LayoutEntry
{
    int id = 0;
    double x = 0;
    double y = 0;
    double phi = 0;

    /// Reads "id", "x", "y" and "phi" of one document element leniently, the reals as a new pose would store them.
    void readIdAndPose(const QJsonObject& element);
    /// Whether the pose stands at the entry's pose, within the pose tolerance.
    bool isAt(const Pose& pose) const;
};
