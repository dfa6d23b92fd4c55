#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <type_traits>
#include <typeinfo>

namespace tiv {
namespace rpc {

/// A remote function a server offers: makes its parameter and result objects and runs the call.
class RPCFunctionBase
{
public:
    virtual ~RPCFunctionBase() = default;
    virtual serialization::SerializablePtr createParam() const = 0;
    virtual serialization::SerializablePtr createResult() const = 0;
    virtual void invoke(const serialization::Serializable &param, serialization::Serializable &result,
                        const ClientInfo &client) const = 0;
};

namespace detail {

/// Binds a member function of an owner object, taking a P and filling an R, as a remote function.
template<class Owner, class P, class R>
class RPCFunction : public RPCFunctionBase
{
public:
    using Member = void (Owner::*)(const P &, R &, const ClientInfo &);

    RPCFunction(Owner *owner, Member member) : m_owner(owner), m_member(member) {}

    serialization::SerializablePtr createParam() const override
    {
        // A parameterless function reads zero bytes, so the one shared empty payload serves all of them.
        if constexpr (std::is_same<P, serialization::Serializable>::value)
            return serialization::Serializable::empty;
        else
            return serialization::SerializablePtr(new P());
    }

    serialization::SerializablePtr createResult() const override { return serialization::SerializablePtr(new R()); }

    void invoke(const serialization::Serializable &param, serialization::Serializable &result,
                const ClientInfo &client) const override
    {
        if (typeid(param) != typeid(P) || typeid(result) != typeid(R))
            throw Exception(WrongDataFormat);
        (m_owner->*m_member)(static_cast<const P &>(param), static_cast<R &>(result), client);
    }

private:
    Owner *m_owner;
    Member m_member;
};

} // namespace detail
} // namespace rpc
} // namespace tiv
