/*
 * Keeps the ticks of finished runs in one sum and adds the ticks since the last start or reset
 * while running, so reading the time changes nothing.
 */
#include "toolkit/stopwatch.hpp"

#include "toolkit/clock.hpp"

namespace toolkit {

void Stopwatch::start() {
    // Restarting a running stopwatch would overwrite its start tick and lose the current run.
    if (!_running) {
        _startedAt = clock().now();
        _running = true;
    }
}

void Stopwatch::stop() {
    if (_running) {
        _accumulated += clock().now() - _startedAt;
        _running = false;
    }
}

void Stopwatch::reset() {
    _accumulated = 0;
    if (_running) {
        _startedAt = clock().now();
    }
}

int64_t Stopwatch::elapsedTicks() const {
    return _accumulated + (_running ? clock().now() - _startedAt : 0);
}

int64_t Stopwatch::frequency() const {
    return clock().frequency();
}

double Stopwatch::elapsedSeconds() const {
    return static_cast<double>(elapsedTicks()) / static_cast<double>(frequency());
}

} // namespace toolkit
