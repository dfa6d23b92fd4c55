#pragma once

namespace tiv {
namespace korvella {
namespace rpc {

/// Registers the protocol's value types with Qt's meta-type system; the first call in the process does the work,
/// a call that overlaps it in another thread waits for it, later calls return at once.
void once();

} // namespace rpc
} // namespace korvella
} // namespace tiv
