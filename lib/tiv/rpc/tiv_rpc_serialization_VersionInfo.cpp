/*
 * Writes a version as four 32-bit integers and a string and reads them back in the same order, so
 * a change to one method needs the same change in the other.
 */
#include "tiv/rpc/tiv_rpc_serialization_VersionInfo.h"

namespace tiv {
namespace rpc {
namespace serialization {

VersionInfo::VersionInfo(int majorVersion, int minorVersion, int patchVersion, int build, const QString &suffix)
    : majorVersion(majorVersion)
    , minorVersion(minorVersion)
    , patchVersion(patchVersion)
    , build(build)
    , suffix(suffix)
{
}

void VersionInfo::serialize(QDataStream &stream) const
{
    stream << majorVersion << minorVersion << patchVersion << build << suffix;
}

void VersionInfo::deserialize(QDataStream &stream)
{
    stream >> majorVersion;
    // Reading stops at the first failure, so the fields after the failed one keep the values they
    // had.
    if (stream.status() == QDataStream::Ok)
        stream >> minorVersion;
    if (stream.status() == QDataStream::Ok)
        stream >> patchVersion;
    if (stream.status() == QDataStream::Ok)
        stream >> build;
    if (stream.status() == QDataStream::Ok)
        stream >> suffix;
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
