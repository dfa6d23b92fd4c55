/*
 * Reads an entry's id and pose from a document element and compares it with a live pose; the reals
 * are first brought to their stored form, so that like meets like.
 */
#include "LayoutEntry.h"

#include "PeerJson.h"
#include "Pose.h"

void LayoutEntry::readIdAndPose(const QJsonObject& element)
{
    id = PeerJson::integer(element, QStringLiteral("id"));
    x = Pose::asStoredFromZero(PeerJson::number(element, QStringLiteral("x")));
    y = Pose::asStoredFromZero(PeerJson::number(element, QStringLiteral("y")));
    phi = Pose::asStoredFromZero(PeerJson::number(element, QStringLiteral("phi")));
}

bool LayoutEntry::isAt(const Pose& pose) const
{
    return !Pose::differs(pose.x(), x) && !Pose::differs(pose.y(), y) && !Pose::differs(pose.phi(), phi);
}
