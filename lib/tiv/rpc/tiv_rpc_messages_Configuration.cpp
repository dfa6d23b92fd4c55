/*
 * Carries a channel configuration as its own saved text: encode puts the five-byte header before
 * what save() returns, and decode hands the body to load() and passes on its result.
 */
#include "tiv/rpc/tiv_rpc_messages_Configuration.h"

#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"
#include "tiv/rpc/tiv_rpc_messages_Frame.h"

namespace tiv {
namespace rpc {
namespace messages {

QByteArray Configuration::encode(const configuration::Configuration &configuration)
{
    const QByteArray text = configuration.save();
    return Frame::header(MessageType::Configuration, quint32(text.size())) + text;
}

bool Configuration::decode(const QByteArray &body, configuration::Configuration *configuration)
{
    return configuration->load(body);
}

} // namespace messages
} // namespace rpc
} // namespace tiv
