#pragma once

namespace bench {

/// Values per second that a plain loopback socket with TCP_NODELAY carries when each value leaves in a
/// system call of its own, as a latest-value channel's newest value does while its path is free: one hop,
/// a reader thread draining the other end, no relay and no framing work.
double measureRawValueWrites(int valueSize, int durationMs);

} // namespace bench
