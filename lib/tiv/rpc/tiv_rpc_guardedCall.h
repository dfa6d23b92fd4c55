#pragma once

#include <QString>

#include <exception>

namespace tiv {
namespace rpc {

/// Runs program code (a listener, a notifier, a handler, a remote function) where an event loop of the
/// library calls it, so that nothing it throws leaves the loop unseen: what was caught is logged at level 0,
/// with what() where there is one. True when the call returned normally.
template <typename Log, typename Call>
bool guardedCall(const QString &what, Log &&log, Call &&call)
{
    try {
        call();
        return true;
    } catch (const std::exception &e) {
        log(QStringLiteral("%1 failed: %2").arg(what, QString::fromLocal8Bit(e.what())), 0);
    } catch (...) {
        log(QStringLiteral("%1 failed: unknown exception").arg(what), 0);
    }
    return false;
}

} // namespace rpc
} // namespace tiv
