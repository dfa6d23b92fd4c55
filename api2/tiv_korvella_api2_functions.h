#pragma once

namespace tiv {
namespace korvella {
namespace api2 {

/// Stops every connection's worker thread and waits for it; call once, after the program's event loop ended.
void shutdown();
/// Sleeps ms milliseconds (at most 4294967).
void msleep(unsigned int ms);
/// Reads one character from standard input; EOF at the end of the input.
int waitForKey();

} // namespace api2
} // namespace korvella
} // namespace tiv
