#pragma once

namespace bench {

/// CPU time the calling thread has used, in seconds: how busy the main thread was over a stretch of a run.
double threadCpuSeconds();

} // namespace bench
