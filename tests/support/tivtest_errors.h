#pragma once

#include "tiv/rpc/tiv_rpc_Exception.h"

#include <QString>

#include <functional>

namespace tivtest {

/// The code of the transport exception that `call` throws (NoError when it throws none); its detail too,
/// where asked for.
inline tiv::rpc::ErrorCode codeOf(const std::function<void()> &call, QString *detail = nullptr)
{
    try {
        call();
    } catch (const tiv::rpc::Exception &e) {
        if (detail)
            *detail = e.detail();
        return e.errorCode();
    }
    return tiv::rpc::NoError;
}

} // namespace tivtest
