#pragma once

#include <QByteArray>

namespace tiv {
namespace rpc {
namespace configuration {
class Configuration;
}
namespace messages {

/// Codec of the configuration frame: the channel configuration's XML text as the whole body.
class Configuration
{
public:
    static QByteArray encode(const configuration::Configuration &configuration);
    /// Loads the body into `configuration`; the result of that load.
    static bool decode(const QByteArray &body, configuration::Configuration *configuration);
};

} // namespace messages
} // namespace rpc
} // namespace tiv
