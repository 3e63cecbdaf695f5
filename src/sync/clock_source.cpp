/*
 * Monotonic microseconds, and the platform clock read as a locked time source.
 */
#include "sync/clock_source.h"

#include <ctime>

namespace quild::sync {

int64_t monotonic_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds and nanoseconds joined into one microsecond count.
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

SourceReading ClockSource::read(int64_t) {
    SourceReading reading;
    reading.state = SyncState::Locked;
    reading.time_ms = double(clock_.time_ms());
    return reading;
}

}  // namespace quild::sync
