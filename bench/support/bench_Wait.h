#pragma once

#include <functional>

namespace bench {

/// Runs the calling thread's events until `done` returns true or `timeoutMs` passed; false on time-out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace bench
