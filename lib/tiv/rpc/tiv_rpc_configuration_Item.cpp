/*
 * Fills a channel's record and stores what was last published on it, for data() to hand back.
 */
#include "tiv/rpc/tiv_rpc_configuration_Item.h"

namespace tiv {
namespace rpc {
namespace configuration {

Item::Item(unsigned int id, const QString &name, bool serverOnly, bool permanent, bool enqueued)
    : m_valid(true)
    , m_id(id)
    , m_name(name)
    , m_serverOnly(serverOnly)
    , m_permanent(permanent)
    , m_enqueued(enqueued)
{
}

void Item::setData(const QByteArray &value, const ClientInfo &publisher)
{
    m_publisher = publisher;
    // Without the permanent flag the value is dropped, so data() returns an empty array beside the
    // latest publisher.
    if (m_permanent) {
        m_data = value;
        m_initialized = true;
    }
}

QByteArray Item::data(ClientInfo *publisher) const
{
    if (publisher)
        *publisher = m_publisher;
    return m_data;
}

} // namespace configuration
} // namespace rpc
} // namespace tiv
