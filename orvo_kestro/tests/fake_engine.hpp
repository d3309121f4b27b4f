#pragma once

// A recording stand-in for the engine: it publishes every named function in a symbol table, records
// each call with its arguments and the bytes of the buffers it was given, hands out fresh handles
// (or scripted results) and tracks which handles are alive, so tests see exact calls and bytes and
// catch double or foreign releases. Like the engine, it gives a part (animation, component, input)
// one handle per owner and name until the owner is released.

#include "src/native_library.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace kestro::testing {

// One argument as the engine received it: integers and handles widened to 64 bits.
using Arg = std::variant<uint64_t, float, bool, std::string>;

struct Call {
    Call(std::string callName, std::vector<Arg> callArgs, std::vector<uint8_t> callBytes = {})
        : name(std::move(callName)), args(std::move(callArgs)), bytes(std::move(callBytes)) {}

    std::string name;
    std::vector<Arg> args;
    std::vector<uint8_t> bytes; // the buffer contents the call read, if any

    friend bool operator==(const Call&, const Call&) = default;
};

void PrintTo(const Call& call, std::ostream* os);
std::string describe(const Call& call);

// A path command as the engine decoded it from the byte stream.
struct PathCommand {
    uint8_t code;
    std::vector<float> coordinates;
    friend bool operator==(const PathCommand&, const PathCommand&) = default;
};

class FakeEngine {
public:
    // Installs the fake's symbol table (optionally without `missing`) and forgets everything recorded.
    void install(const char* missing = nullptr);
    void reset();

    const std::vector<Call>& calls() const { return _calls; }
    std::vector<std::string> callNames() const;
    std::vector<Call> callsNamed(const std::string& name) const;
    void clearCalls() { _calls.clear(); }

    // Results for the next calls of `name`, in order; afterwards fresh handles again.
    void scriptHandles(const std::string& name, std::vector<uint64_t> results);
    void scriptBool(const std::string& name, bool result) { _bools[name] = result; }
    void setBounds(std::array<float, 4> bounds) { _bounds = bounds; }
    // Lookups of `name` (an artboard by name, an animation, component or input) find nothing, as in
    // a file that lacks it; until the next install().
    void setMissing(std::string name) { _missing.insert(std::move(name)); }
    // Artboards looked up by `name` have no default state machine.
    void setWithoutMachine(std::string artboardName) { _machineless.insert(std::move(artboardName)); }

    // The commands of a native path made by makeRenderPath.
    const std::vector<PathCommand>& pathCommands(uint64_t path) const;
    size_t liveCount() const { return _live.size(); }
    bool isLive(uint64_t handle) const { return _live.count(handle) > 0; }
    // Protocol faults seen by the fake (double release, unknown handle, oversized buffer, ...).
    const std::vector<std::string>& faults() const { return _faults; }

    // Used by the published functions.
    void record(Call call) { _calls.push_back(std::move(call)); }
    uint64_t make(const std::string& name);
    // The handle of the owner's part of that name: made (or scripted) on the first lookup only.
    uint64_t makePart(const std::string& function, uint64_t owner, const std::string& name);
    size_t partCount() const { return _parts.size(); }
    void release(const std::string& name, uint64_t handle);
    void fault(std::string message) { _faults.push_back(std::move(message)); }
    bool scriptedBool(const std::string& name) const;
    bool isMissing(const std::string& name) const { return _missing.count(name) > 0; }
    // Names the artboard `handle` was looked up by, for setWithoutMachine.
    void nameArtboard(uint64_t handle, const std::string& name) { _artboardNames[handle] = name; }
    bool lacksMachine(uint64_t artboard) const;
    std::array<float, 4> bounds() const { return _bounds; }
    std::vector<PathCommand>& pendingCommands() { return _pendingCommands; }
    std::map<uint64_t, std::vector<PathCommand>>& paths() { return _paths; }
    std::map<uint64_t, float>& numbers() { return _numbers; }
    std::map<uint64_t, std::array<float, 6>>& worldTransforms() { return _worldTransforms; }

private:
    std::vector<Call> _calls;
    std::map<std::string, std::deque<uint64_t>> _scripted;
    std::map<std::string, bool> _bools;
    std::array<float, 4> _bounds{0, 0, 100, 50};
    std::set<uint64_t> _live;
    std::map<std::tuple<std::string, uint64_t, std::string>, uint64_t> _parts;
    uint64_t _nextHandle = 0x1000;
    std::vector<std::string> _faults;
    std::vector<PathCommand> _pendingCommands;
    std::map<uint64_t, std::vector<PathCommand>> _paths;
    std::map<uint64_t, float> _numbers;
    std::map<uint64_t, std::array<float, 6>> _worldTransforms;
    std::set<std::string> _missing;
    std::set<std::string> _machineless;
    std::map<uint64_t, std::string> _artboardNames;
    std::vector<native::Symbol> _table;
};

// The one fake of the process (the engine's functions are plain functions, so there is one).
FakeEngine& fake();

// Little-endian bytes of a value, for building expected buffers.
std::vector<uint8_t> bytesOf(float value);
std::vector<uint8_t> bytesOf(uint32_t value);
std::vector<uint8_t> bytesOf(uint64_t value);

} // namespace kestro::testing
