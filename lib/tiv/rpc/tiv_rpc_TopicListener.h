#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QSharedPointer>

#include <type_traits>
#include <typeinfo>

namespace tiv {
namespace rpc {

/// What the engine calls for a received topic: make the payload object to decode into, then deliver it.
/// Held by QSharedPointer<TopicListenerBase> created on the concrete type, which deletes it as that type.
class TopicListenerBase
{
public:
    virtual serialization::SerializablePtr createData() const = 0;
    virtual void listen(const serialization::Serializable &data, const ClientInfo &publisher, ErrorCode code) const = 0;

protected:
    // Not virtual: a listener is never deleted through this base.
    ~TopicListenerBase() = default;
};

namespace detail {

/// A new, default-constructed payload of type T.
template <typename T>
QSharedPointer<T> createSerializable()
{
    return QSharedPointer<T>::create();
}

/// A new primitive payload P holding a copy of the value.
template <typename P, typename V>
QSharedPointer<P> createSerializable(const V &value)
{
    return QSharedPointer<P>::create(value);
}

/// Adapts a member function of Listener taking a T to the listener interface.
template <typename Listener, typename T>
class TopicListener : public TopicListenerBase
{
public:
    using Handler = void (Listener::*)(const T &data, const ClientInfo &publisher, ErrorCode code);

    /// The listener object is not owned and must outlive every reference to this adapter.
    TopicListener(Listener *listener, Handler handler)
        : m_listener(listener)
        , m_handler(handler)
    {
    }

    /// A new T; for the bare payload the one shared empty object, so data-less topics allocate nothing.
    serialization::SerializablePtr createData() const override
    {
        if constexpr (std::is_same<T, serialization::Serializable>::value)
            return serialization::Serializable::empty;
        else
            return createSerializable<T>();
    }

    /// Hands data to the handler when its most-derived type is exactly T; otherwise the handler gets a
    /// default T and WrongDataFormat. Exceptions of the handler pass to the caller.
    void listen(const serialization::Serializable &data, const ClientInfo &publisher, ErrorCode code) const override
    {
        if (typeid(data) == typeid(T)) {
            (m_listener->*m_handler)(static_cast<const T &>(data), publisher, code);
            return;
        }
        const T fallback{};
        (m_listener->*m_handler)(fallback, publisher, WrongDataFormat);
    }

private:
    Listener *const m_listener;
    const Handler m_handler;
};

} // namespace detail
} // namespace rpc
} // namespace tiv
