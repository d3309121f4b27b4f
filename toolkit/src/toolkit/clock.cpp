/*
 * Supplies the process-wide clock and its two sources, real and manually advanced. clock() looks
 * up the installed replacement on each call and falls back to the shared system clock when there
 * is none.
 */
#include "toolkit/clock.hpp"

#include <cassert>
#include <chrono>

namespace toolkit {

int64_t SystemClock::now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

VirtualClock::VirtualClock(int64_t frequency) : _frequency(frequency) {
    assert(frequency > 0);
}

void VirtualClock::advance(int64_t ticks) {
    assert(ticks >= 0);
    _now.fetch_add(ticks, std::memory_order_acq_rel);
}

void VirtualClock::set(int64_t ticks) {
    // Setting the current reading again is allowed.
    assert(ticks >= now() && "a monotonic clock never goes back");
    _now.store(ticks, std::memory_order_release);
}

namespace {
SystemClock& systemClock() {
    static SystemClock shared;
    return shared;
}
std::atomic<Clock*> current{nullptr};
} // namespace

Clock& clock() {
    // Pairs with the release store in setClock, so a reader on another thread sees the replacement
    // fully constructed.
    Clock* c = current.load(std::memory_order_acquire);
    return c != nullptr ? *c : systemClock();
}

void setClock(Clock* replacement) {
    current.store(replacement, std::memory_order_release);
}

} // namespace toolkit
