#include "toolkit/headless/pointer_script.hpp"

#include <cassert>

#include <charconv>
#include <cmath>
#include <sstream>

namespace toolkit::headless {

namespace {

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            out.push_back(line.substr(start, i - start));
        }
    }
    return out;
}

std::optional<double> number(std::string_view s) {
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<PointerPhase> phase(std::string_view s) {
    if (s == "down") {
        return PointerPhase::down;
    }
    if (s == "move") {
        return PointerPhase::move;
    }
    if (s == "up") {
        return PointerPhase::up;
    }
    if (s == "cancel") {
        return PointerPhase::cancel;
    }
    return std::nullopt;
}

} // namespace

wendo::Result<std::vector<ScriptedPointer>> parsePointerScript(std::string_view text) {
    std::vector<ScriptedPointer> events;
    Offset lastMousePosition;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t newline = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, newline - start);
        start = newline + 1;
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        const std::vector<std::string_view> f = fields(line);
        if (f.empty()) {
            continue;
        }
        auto refuse = [&](const std::string& why) {
            return wendo::fail("line " + std::to_string(lineNumber) + ": " + why);
        };
        const bool releaseOnly = f.size() == 2 && (f[1] == "up" || f[1] == "cancel");
        if ((f.size() < 4 && !releaseOnly) || f.size() > 6) {
            return refuse(
                "expected \"TIME PHASE X Y [mouse|touch [DEVICE]]\" (X Y may be left out for up and cancel)");
        }
        ScriptedPointer e;
        const std::optional<double> time = number(f[0]);
        if (!time || *time < 0.0) {
            return refuse("time must be a number of seconds >= 0, got \"" + std::string(f[0]) + "\"");
        }
        e.time = *time;
        const std::optional<PointerPhase> p = phase(f[1]);
        if (!p) {
            return refuse("phase must be down, move, up or cancel, got \"" + std::string(f[1]) + "\"");
        }
        e.phase = *p;
        if (releaseOnly) {
            // A bare release lifts the mouse where it last was.
            e.position = lastMousePosition;
            events.push_back(e);
            continue;
        }
        const std::optional<double> x = number(f[2]);
        const std::optional<double> y = number(f[3]);
        if (!x || !y) {
            return refuse("position must be two numbers, got \"" + std::string(f[2]) + " " +
                          std::string(f[3]) + "\"");
        }
        e.position = Offset{*x, *y};
        if (f.size() >= 5) {
            if (f[4] == "mouse") {
                e.kind = PointerDeviceKind::mouse;
            } else if (f[4] == "touch") {
                e.kind = PointerDeviceKind::touch;
            } else {
                return refuse("device kind must be mouse or touch, got \"" + std::string(f[4]) + "\"");
            }
        }
        if (f.size() == 6) {
            int64_t device = 0;
            const auto [end, ec] = std::from_chars(f[5].data(), f[5].data() + f[5].size(), device);
            if (ec != std::errc() || end != f[5].data() + f[5].size() || device < 0) {
                return refuse("device must be an integer >= 0, got \"" + std::string(f[5]) + "\"");
            }
            e.device = device;
        }
        if (e.kind == PointerDeviceKind::mouse && e.device == 0) {
            lastMousePosition = e.position;
        }
        events.push_back(e);
    }
    return events;
}

} // namespace toolkit::headless
