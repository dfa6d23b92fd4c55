#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_configuration_Item.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>

class QXmlStreamAttributes;

namespace tiv {
namespace rpc {
namespace configuration {

struct ConfigurationTestAccess;

/// Marks the local twin of a channel, on which shared-memory notices travel ("__local").
constexpr unsigned int LocalChannelFlag = 0x40000000u;
/// Marks the info twin of a channel, which carries its subscriber set ("__info").
constexpr unsigned int InfoChannelFlag = 0x80000000u;

/// Registry of a server's channels, shared by both ends; travels as XML text in configuration frames.
/// Every operation locks the recursive mutex() except itemRef() and the batch calls; changed() is
/// emitted after the lock is released.
class Configuration : public QObject
{
    Q_OBJECT
public:
    explicit Configuration(QObject *parent = nullptr);
    /// Copies items, names, id counter and batch flag; emits nothing.
    Configuration(const Configuration &other);
    /// Copies items, names and id counter (not the batch flag), then emits changed().
    Configuration &operator=(const Configuration &other);
    ~Configuration() override;

    /// The lock to hold around itemRef() and the use of the reference it returns.
    QMutex *mutex() const { return &m_mutex; }

    /// 0, 1, ..., 0x3FFFFFFE, then 0 again.
    unsigned int nextId();

    /// Suppresses changed() of addItem, removeItem and renameItem until endBatchJob().
    void beginBatchJob();
    /// Ends the batch and emits changed() once.
    void endBatchJob();

    /// Registers a channel under `name`, suffixed "__local" or "__info" by the twin bits of `id`.
    /// False for an empty or taken name. An item already held under `id` is replaced.
    bool addItem(unsigned int id, const QString &name, bool serverOnly, bool permanent, bool enqueued,
                 const QString &sharedMemKey);
    /// Removes the channel of that name only (its twins stay).
    bool removeItem(const QString &name);
    bool renameItem(const QString &oldName, const QString &newName);

    bool isEmpty() const;
    bool contains(unsigned int id) const;
    bool contains(const QString &name) const;
    /// 0 for an unknown name; 0 is also a valid id, so test with contains() first.
    unsigned int id(const QString &name) const;
    /// Empty for an unknown id.
    QString name(unsigned int id) const;
    /// Ascending.
    QList<unsigned int> ids() const;
    /// Ascending by UTF-16 code units.
    QStringList names() const;

    /// A copy; a default (invalid) item for an unknown channel.
    Item item(unsigned int id) const;
    Item item(const QString &name) const;
    /// The stored item for reading and changing it in place. Takes no lock: hold mutex() around the
    /// call and every use of the reference. Throws Exception(NoSuchTopic) for an unknown channel.
    Item &itemRef(unsigned int id);
    Item &itemRef(const QString &name);

    bool isServerOnly(const QString &name) const;
    bool isEnqueuedTopic(unsigned int id) const;
    bool isEnqueuedTopic(const QString &name) const;

    /// False for an unknown channel; see Item::setData. Emits nothing.
    bool setData(unsigned int id, const QByteArray &value, const ClientInfo &publisher);
    bool setData(const QString &name, const QByteArray &value, const ClientInfo &publisher);
    /// For an unknown channel an empty value, and the publisher gets the null address and port 0.
    QByteArray data(unsigned int id, ClientInfo *publisher) const;
    QByteArray data(const QString &name, ClientInfo *publisher) const;
    bool isInitialized(unsigned int id) const;
    bool isInitialized(const QString &name) const;

    ClientInfoSet registeredClients(const QString &name) const;
    /// The subscriber set after the change; empty for an unknown channel.
    ClientInfoSet addRegisteredClient(unsigned int id, const ClientInfo &client);
    ClientInfoSet addRegisteredClient(const QString &name, const ClientInfo &client);
    ClientInfoSet removeRegisteredClient(unsigned int id, const ClientInfo &client);
    ClientInfoSet removeRegisteredClient(const QString &name, const ClientInfo &client);
    void clearRegisteredClients(unsigned int id);
    void clearRegisteredClients(const QString &name);
    bool isClientRegistered(unsigned int id, const ClientInfo &client) const;
    bool isClientRegistered(const QString &name, const ClientInfo &client) const;

    /// The XML text (UTF-8) of every channel's name, id, flags and key; subscribers and values are not part of it.
    QByteArray save() const;
    /// Replaces the whole content with the channels of `text`, read in one streaming pass. On false nothing
    /// is emitted; the configuration holds the channels read before an item with an empty or taken name, or
    /// none when the text is not well-formed, has another root or holds an element inside an item.
    bool load(const QByteArray &text);

signals:
    void changed();

private:
    // Lets a test start the id counter near the end of its range instead of walking a billion ids.
    friend struct ConfigurationTestAccess;

    Item *find(unsigned int id);
    Item *find(const QString &name);
    const Item *find(unsigned int id) const;
    const Item *find(const QString &name) const;
    enum LoadResult { Loaded, Refused, Malformed };
    /// Under the lock: adds the items of `text` in document order. Refused: an item's name was empty or
    /// taken (the items before it stay). Malformed: not well-formed, another root, or an element inside an item.
    LoadResult readItems(const QByteArray &text);
    /// Adds the item an element's attributes describe; an element without a usable id or name is skipped.
    /// False when the item is refused.
    bool takeItem(const QXmlStreamAttributes &attributes);
    /// Under the lock, without signal: refuses an empty or taken name.
    bool insertItem(const Item &item, const QString &sharedMemKey);
    void emitChangedUnlessBatch();

    template <typename Key, typename Result, typename Read>
    Result read(const Key &key, Result fallback, Read readItem) const;
    template <typename Key, typename Result, typename Change>
    Result change(const Key &key, Result fallback, Change changeItem);

    QMap<unsigned int, Item> m_items;
    QMap<QString, unsigned int> m_names;
    mutable QMutex m_mutex{QMutex::Recursive};
    unsigned int m_idCounter = 0;
    std::atomic<bool> m_batch{false};
};

} // namespace configuration
} // namespace rpc
} // namespace tiv

Q_DECLARE_METATYPE(tiv::rpc::configuration::Configuration)
