#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QString>

namespace tiv {
namespace rpc {
namespace serialization {

/// A library version: the answer to the built-in version request.
class VersionInfo : public Serializable
{
public:
    VersionInfo() = default;
    VersionInfo(int majorVersion, int minorVersion, int patchVersion, int build, const QString &suffix);

    void serialize(QDataStream &stream) const override;
    void deserialize(QDataStream &stream) override;

    qint32 majorVersion = 0;
    qint32 minorVersion = 0;
    qint32 patchVersion = 0;
    qint32 build = 0;
    QString suffix;
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
