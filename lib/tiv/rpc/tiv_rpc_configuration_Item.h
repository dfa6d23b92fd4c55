#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"

#include <QByteArray>
#include <QString>

namespace tiv {
namespace rpc {
namespace configuration {

/// One channel of the configuration: name, id, flags, subscribers and, for a permanent channel, its last value.
class Item
{
public:
    Item() = default;
    /// A valid item without shared-memory key.
    Item(unsigned int id, const QString &name, bool serverOnly, bool permanent, bool enqueued);

    /// True for an item made with an id and a name, false for the default item of an unknown channel.
    bool isValid() const { return m_valid; }
    unsigned int id() const { return m_id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool isServerOnly() const { return m_serverOnly; }
    bool isPermanent() const { return m_permanent; }
    bool isEnqueued() const { return m_enqueued; }
    /// Key of the topic's shared-memory segment; empty for a topic without one.
    QString sharedMemKey() const { return m_sharedMemKey; }
    void setSharedMemKey(const QString &key) { m_sharedMemKey = key; }

    /// The clients subscribed to this channel.
    const ClientInfoSet &registeredClients() const { return m_registeredClients; }
    ClientInfoSet &registeredClients() { return m_registeredClients; }

    /// Always records the publisher; keeps the value only on a permanent item.
    void setData(const QByteArray &value, const ClientInfo &publisher);
    /// The stored value; the publisher of the last value goes to `publisher`.
    QByteArray data(ClientInfo *publisher) const;
    /// Whether a value is stored.
    bool isInitialized() const { return m_initialized; }

private:
    ClientInfoSet m_registeredClients;
    bool m_valid = false;
    unsigned int m_id = 0;
    QString m_name;
    bool m_serverOnly = false;
    bool m_permanent = false;
    QString m_sharedMemKey;
    bool m_enqueued = false;
    QByteArray m_data;
    ClientInfo m_publisher;
    bool m_initialized = false;
};

} // namespace configuration
} // namespace rpc
} // namespace tiv
