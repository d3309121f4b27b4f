/*
 * Plain functions with the engine's signatures forward to one process-wide FakeEngine, and
 * install() publishes them as a symbol table, so code under test runs without the real engine. A
 * typical function checks its owned handles, records the call with a copy of its buffer, then
 * makes or releases a handle in the shared state. Path commands gather in a pending list until
 * makeRenderPath moves them into a new path. Faults are only collected, and a test has to read
 * faults() to notice them. Tests call install() first, since it also wipes what an earlier test
 * left behind.
 */
#include "fake_engine.hpp"

#include "orvo_named_functions.hpp"

#include <cstring>
#include <iomanip>
#include <sstream>
#include <type_traits>

namespace kestro::testing {
namespace {

using Handle = uint64_t;

// Shorthand for the published functions: they are plain functions with no object of their own, so
// their state is reached through the singleton.
FakeEngine& f() {
    return fake();
}

// Copies at call time, because callers may reuse their buffer for the next call while the recorded
// bytes must stay as they were. A size of 0 gives an empty vector.
std::vector<uint8_t> copyBytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// Handles of objects that the game owns and must release exactly once.
void requireLive(Handle handle, const char* function) {
    // Zero passes here, although releasing 0 is a fault in release(). Only handles of the kinds in
    // isOwnedKind() are ever alive, so this must not be applied to parts or to the renderer. A
    // fault does not stop the caller: the call is still recorded.
    if (handle != 0 && !f().isLive(handle)) {
        f().fault(std::string(function) + " got a dead or unknown handle " + std::to_string(handle));
    }
}

Call call(const char* name, std::vector<Arg> args, std::vector<uint8_t> bytes = {}) {
    return Call{name, std::move(args), std::move(bytes)};
}

// The wrapper fixes which alternative of Arg is stored. Two variants are equal only if they hold
// the same alternative, so an expected uint64_t 1 matches neither the float 1 nor true.
Arg u(uint64_t v) {
    return Arg{v};
}
Arg fl(float v) {
    return Arg{v};
}

void recordMatrix(const char* name, std::vector<Arg> head, float xx, float xy, float yx, float yy, float tx,
                  float ty) {
    // The matrix follows the arguments already in `head`, in the order xx, xy, yx, yy, tx, ty.
    // With an artboard and a path in front, the recorded call has eight arguments.
    for (float v : {xx, xy, yx, yy, tx, ty}) {
        head.push_back(fl(v));
    }
    f().record(call(name, std::move(head)));
}

// --- the published functions ---

void clear(uint64_t textureId, uint32_t color) {
    f().record(call("clear", {u(textureId), u(color)}));
}
void flush() {
    f().record(call("flush", {}));
}
Handle boundRenderer() {
    f().record(call("boundRenderer", {}));
    // A fixed handle that does not go through make(): it never counts as alive, needs no release,
    // and leaves the numbering of fresh handles untouched.
    return 0xB0;
}
void save() {
    f().record(call("save", {}));
}
void restore() {
    f().record(call("restore", {}));
}
void transform(float xx, float xy, float yx, float yy, float tx, float ty) {
    recordMatrix("transform", {}, xx, xy, yx, yy, tx, ty);
}
void drawPath(Handle path, Handle paint) {
    requireLive(path, "drawPath");
    requireLive(paint, "drawPath");
    f().record(call("drawPath", {u(path), u(paint)}));
}

void appendCommands(const uint8_t* buffer, uint32_t count) {
    // The stream has no length of its own: `count` is the number of commands, and each code
    // decides how far `offset` moves. A moveTo takes 1 + 2 * 4 = 9 bytes, a cubic 1 + 6 * 4 = 25,
    // a close just 1.
    size_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (offset >= 1024) {
            f().fault("appendCommands read past the 1024-byte scratch buffer");
            break;
        }
        PathCommand command{buffer[offset++], {}};
        // Any code other than 0, 1, 2 and 4 carries no points and so takes a single byte, like
        // close.
        const int points = command.code == 0 || command.code == 1 ? 1
                           : command.code == 2                    ? 2
                           : command.code == 4                    ? 3
                                                                  : 0;
        for (int p = 0; p < points * 2; ++p) {
            float v;
            // Coordinates follow a one-byte code, so they are usually not aligned for a float;
            // memcpy reads them without needing alignment.
            std::memcpy(&v, buffer + offset, 4);
            command.coordinates.push_back(v);
            offset += 4;
        }
        // Commands add up over several calls, so a path sent in several batches is decoded as one
        // list when makeRenderPath takes it.
        f().pendingCommands().push_back(std::move(command));
    }
    // Exactly 1023 bytes pass: 113 lineTo commands (1017 bytes) and 6 closes fit, and a seventh
    // close brings the batch to 1024 and is reported.
    if (offset > 1023) {
        f().fault("appendCommands batch of " + std::to_string(offset) + " bytes exceeds 1023");
    }
    f().record(call("appendCommands", {u(count)}, copyBytes(buffer, offset)));
}
Handle makeRenderPath() {
    f().record(call("makeRenderPath", {}));
    const Handle path = f().make("makeRenderPath");
    f().paths()[path] = std::move(f().pendingCommands());
    // A moved-from vector has an unspecified content, so it is cleared explicitly; otherwise
    // commands of this path could show up in the next one.
    f().pendingCommands().clear();
    return path;
}
Handle makeEmptyRenderPath() {
    f().record(call("makeEmptyRenderPath", {}));
    const Handle path = f().make("makeEmptyRenderPath");
    // Pending commands are left alone here: they still go to the next makeRenderPath.
    f().paths()[path] = {};
    return path;
}
void deleteRenderPath(Handle path) {
    f().record(call("deleteRenderPath", {u(path)}));
    // Only the liveness ends here. The decoded commands stay in paths() until reset(), so a test
    // can still inspect a path after its deletion.
    f().release("deleteRenderPath", path);
}

Handle makeRenderPaint() {
    f().record(call("makeRenderPaint", {}));
    return f().make("makeRenderPaint");
}
void updatePaint(Handle paint, uint8_t dirty, const uint8_t* buffer, uint16_t reserved) {
    requireLive(paint, "updatePaint");
    size_t size = 0;
    // Pairs of dirty bit and packed size. Only fields whose bit is set are in the buffer, without
    // padding, so the sum is the number of bytes to copy: dirty 0x06 gives 4 + 4 = 8, and all six
    // bits give 15.
    const std::pair<uint8_t, size_t> fields[] = {{0x01, 1}, {0x02, 4}, {0x04, 4},
                                                 {0x08, 1}, {0x10, 1}, {0x20, 4}};
    for (auto [bit, bytes] : fields) {
        if (dirty & bit) {
            size += bytes;
        }
    }
    f().record(call("updatePaint", {u(paint), u(dirty), u(reserved)}, copyBytes(buffer, size)));
}
void deleteRenderPaint(Handle paint) {
    f().record(call("deleteRenderPaint", {u(paint)}));
    f().release("deleteRenderPaint", paint);
}

Handle loadOrvoFile(const uint8_t* bytes, uint64_t length) {
    f().record(call("loadOrvoFile", {u(length)}, copyBytes(bytes, length)));
    // The content is not parsed, so any bytes load. To simulate a refused file, script a 0 result
    // for this name.
    return f().make("loadOrvoFile");
}
void deleteOrvoFile(Handle file) {
    f().record(call("deleteOrvoFile", {u(file)}));
    f().release("deleteOrvoFile", file);
}

Handle lookup(const char* function, Handle owner, const char* name) {
    requireLive(owner, function);
    std::vector<Arg> args{u(owner)};
    // The default lookups pass no name, and their recorded call then has the owner as its only
    // argument.
    if (name != nullptr) {
        args.emplace_back(std::string(name));
    }
    f().record(call(function, std::move(args)));
    // Both refusals come after recording, so a failed lookup is still visible in calls(), and
    // before make(), so it uses up no scripted result.
    if (name != nullptr && f().isMissing(name)) {
        return 0;
    }
    if (std::strcmp(function, "orvoArtboardStateMachineDefault") == 0 && f().lacksMachine(owner)) {
        return 0;
    }
    const Handle handle = f().make(function);
    if (name != nullptr && handle != 0) {
        // Remembered so that a later default state machine lookup can find out which name this
        // artboard came from. Artboards from the default lookup have no name and therefore always
        // pass the lacksMachine() check.
        f().nameArtboard(handle, name);
    }
    return handle;
}
Handle orvoFileArtboardNamed(Handle file, const char* name) {
    return lookup("orvoFileArtboardNamed", file, name);
}
Handle orvoFileArtboardDefault(Handle file) {
    return lookup("orvoFileArtboardDefault", file, nullptr);
}
Handle orvoArtboardStateMachineDefault(Handle artboard) {
    return lookup("orvoArtboardStateMachineDefault", artboard, nullptr);
}
// Parts (animations, components, inputs) as the engine gives them: one handle per owner, function and
// name, dropped when the owner is released.
Handle lookupPart(const char* function, Handle owner, const char* name) {
    requireLive(owner, function);
    if (name == nullptr) {
        f().record(call(function, {u(owner)}));
        return 0;
    }
    // Recorded on each lookup, even when makePart() then returns a handle it already has, so tests
    // can count how often the caller asks.
    f().record(call(function, {u(owner), std::string(name)}));
    if (f().isMissing(name)) {
        return 0;
    }
    return f().makePart(function, owner, name);
}
Handle artboardAnimationNamed(Handle artboard, const char* name) {
    return lookupPart("artboardAnimationNamed", artboard, name);
}
Handle artboardComponentNamed(Handle artboard, const char* name) {
    return lookupPart("artboardComponentNamed", artboard, name);
}

bool artboardSetText(Handle artboard, const char* name, const char* text) {
    requireLive(artboard, "artboardSetText");
    f().record(call("artboardSetText", {u(artboard), std::string(name), std::string(text)}));
    return f().scriptedBool("artboardSetText");
}
void artboardBounds(Handle artboard, float* out4) {
    requireLive(artboard, "artboardBounds");
    f().record(call("artboardBounds", {u(artboard)}));
    const auto bounds = f().bounds();
    // `out4` must have room for four floats. All artboards share the one rectangle given to
    // setBounds().
    std::memcpy(out4, bounds.data(), sizeof bounds);
}
bool artboardSetFrameOrigin(Handle artboard, bool frameOrigin) {
    requireLive(artboard, "artboardSetFrameOrigin");
    f().record(call("artboardSetFrameOrigin", {u(artboard), frameOrigin}));
    return f().scriptedBool("artboardSetFrameOrigin");
}
void artboardSetRenderTransform(Handle artboard, float xx, float xy, float yx, float yy, float tx, float ty) {
    requireLive(artboard, "artboardSetRenderTransform");
    recordMatrix("artboardSetRenderTransform", {u(artboard)}, xx, xy, yx, yy, tx, ty);
}
void artboardAddToRenderPath(Handle artboard, Handle path, float xx, float xy, float yx, float yy, float tx,
                             float ty) {
    requireLive(artboard, "artboardAddToRenderPath");
    requireLive(path, "artboardAddToRenderPath");
    // Only the call is recorded; the commands kept for `path` do not change.
    recordMatrix("artboardAddToRenderPath", {u(artboard), u(path)}, xx, xy, yx, yy, tx, ty);
}
void artboardDraw(Handle artboard, Handle renderer) {
    requireLive(artboard, "artboardDraw");
    f().record(call("artboardDraw", {u(artboard), u(renderer)}));
}
void deleteArtboardInstance(Handle artboard) {
    f().record(call("deleteArtboardInstance", {u(artboard)}));
    f().release("deleteArtboardInstance", artboard);
}

void stateMachineInstanceAdvance(Handle machine, float seconds) {
    requireLive(machine, "stateMachineInstanceAdvance");
    f().record(call("stateMachineInstanceAdvance", {u(machine), fl(seconds)}));
}
void stateMachineInstanceReset(Handle machine) {
    requireLive(machine, "stateMachineInstanceReset");
    f().record(call("stateMachineInstanceReset", {u(machine)}));
}
Handle stateMachineInstanceBoolean(Handle machine, const char* name) {
    return lookupPart("stateMachineInstanceBoolean", machine, name);
}
Handle stateMachineInstanceNumber(Handle machine, const char* name) {
    return lookupPart("stateMachineInstanceNumber", machine, name);
}
Handle stateMachineInstanceTrigger(Handle machine, const char* name) {
    return lookupPart("stateMachineInstanceTrigger", machine, name);
}
void deleteStateMachineInstance(Handle machine) {
    f().record(call("deleteStateMachineInstance", {u(machine)}));
    f().release("deleteStateMachineInstance", machine);
}

void setBooleanValue(Handle input, bool value) {
    // Inputs are parts and are never in the live set, so a requireLive() here would report a fault
    // for each valid input.
    f().record(call("setBooleanValue", {u(input), value}));
}
void setNumberValue(Handle input, float value) {
    f().record(call("setNumberValue", {u(input), fl(value)}));
    f().numbers()[input] = value;
}
float getNumberValue(Handle input) {
    f().record(call("getNumberValue", {u(input)}));
    // An input that was never set reads as 0, because operator[] inserts a zero for an unknown
    // key.
    return f().numbers()[input];
}
void fireTrigger(Handle input) {
    f().record(call("fireTrigger", {u(input)}));
}
void animationInstanceAdvance(Handle animation, float seconds) {
    f().record(call("animationInstanceAdvance", {u(animation), fl(seconds)}));
}

void componentGetWorldTransform(Handle component, float* out6) {
    f().record(call("componentGetWorldTransform", {u(component)}));
    auto& transforms = f().worldTransforms();
    auto it = transforms.find(component);
    // A component whose transform was never set reports the identity matrix.
    const std::array<float, 6> value =
        it == transforms.end() ? std::array<float, 6>{1, 0, 0, 1, 0, 0} : it->second;
    std::memcpy(out6, value.data(), sizeof value);
}
void componentSetWorldTransform(Handle component, float xx, float xy, float yx, float yy, float tx,
                                float ty) {
    recordMatrix("componentSetWorldTransform", {u(component)}, xx, xy, yx, yy, tx, ty);
    f().worldTransforms()[component] = {xx, xy, yx, yy, tx, ty};
}
void componentSetLocalFromWorld(Handle component, float xx, float xy, float yx, float yy, float tx,
                                float ty) {
    recordMatrix("componentSetLocalFromWorld", {u(component)}, xx, xy, yx, yy, tx, ty);
    // No parent is taken into account: the world matrix is stored as given, so the next
    // componentGetWorldTransform returns exactly these six values.
    f().worldTransforms()[component] = {xx, xy, yx, yy, tx, ty};
}

void batch(const char* name, const Handle* machines, uint64_t count, std::vector<Arg> args) {
    for (uint64_t i = 0; i < count; ++i) {
        requireLive(machines[i], name);
    }
    // The machine handles are kept as raw bytes in call order, 8 per machine, so a batch of two
    // records 16 bytes that can be compared with joined bytesOf(uint64_t) results.
    f().record(call(name, std::move(args), copyBytes(machines, count * sizeof(Handle))));
}
void stateMachineInstanceBatchAdvance(const Handle* machines, uint64_t count, float seconds) {
    batch("stateMachineInstanceBatchAdvance", machines, count, {u(count), fl(seconds)});
}
void stateMachineInstanceBatchAdvanceAndRender(const Handle* machines, uint64_t count, float seconds,
                                               Handle renderer) {
    batch("stateMachineInstanceBatchAdvanceAndRender", machines, count, {u(count), fl(seconds), u(renderer)});
}

template <typename F>
native::Symbol symbol(const char* name, F* function) {
    // F is deduced as the function's type, so one template serves every signature. The table
    // stores untyped pointers, which is why the signatures are checked separately at compile time.
    return native::Symbol{name, reinterpret_cast<void*>(function)};
}

// Every stand-in has exactly the signature of the list's entry, so the fake cannot drift from the
// engine.
#define KESTRO_FAKE_SYMBOL(name, Result, parameters)                                                         \
    static_assert(std::is_same_v<decltype(name), Result parameters>, #name);
ORVO_NAMED_FUNCTIONS(KESTRO_FAKE_SYMBOL)
#undef KESTRO_FAKE_SYMBOL

std::vector<native::Symbol> allSymbols() {
#define KESTRO_FAKE_SYMBOL(name, Result, parameters) symbol(#name, &name),
    // Expands to one symbol() call per list entry; the trailing comma is allowed in a braced list.
    return {ORVO_NAMED_FUNCTIONS(KESTRO_FAKE_SYMBOL)};
#undef KESTRO_FAKE_SYMBOL
}

// Kinds whose handles the game owns and releases.
bool isOwnedKind(const std::string& maker) {
    // The names are those passed to make(). A new function that returns a handle the game must
    // release has to be added here, or its release is reported as unknown.
    return maker == "makeRenderPath" || maker == "makeEmptyRenderPath" || maker == "makeRenderPaint" ||
           maker == "loadOrvoFile" || maker == "orvoFileArtboardNamed" ||
           maker == "orvoFileArtboardDefault" || maker == "orvoArtboardStateMachineDefault";
}

} // namespace

FakeEngine& fake() {
    // Built on first use and kept for the whole process, so state carries over between tests until
    // install() or reset().
    static FakeEngine engine;
    return engine;
}

void FakeEngine::install(const char* missing) {
    // Scripts, missing names and bounds are wiped too, so a test has to set them after this call,
    // not before.
    reset();
    _table.clear();
    for (const native::Symbol& s : allSymbols()) {
        if (missing == nullptr || std::strcmp(s.name, missing) != 0) {
            _table.push_back(s);
        }
    }
    native::installSymbolTable(_table.data(), _table.size());
}

// _nextHandle is deliberately absent from this list: numbering goes on, so a fresh handle never
// equals a fresh one from before the reset. The symbol table also stays as it is.
void FakeEngine::reset() {
    _calls.clear();
    _scripted.clear();
    _bools.clear();
    _bounds = {0, 0, 100, 50};
    _live.clear();
    _parts.clear();
    _faults.clear();
    _pendingCommands.clear();
    _paths.clear();
    _numbers.clear();
    _worldTransforms.clear();
    _missing.clear();
    _machineless.clear();
    _artboardNames.clear();
}

std::vector<std::string> FakeEngine::callNames() const {
    std::vector<std::string> names;
    for (const Call& c : _calls) {
        names.push_back(c.name);
    }
    return names;
}

std::vector<Call> FakeEngine::callsNamed(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& c : _calls) {
        if (c.name == name) {
            // Returns copies, so the result stays valid after clearCalls() or further recording.
            found.push_back(c);
        }
    }
    return found;
}

void FakeEngine::scriptHandles(const std::string& name, std::vector<uint64_t> results) {
    auto& queue = _scripted[name];
    // Appends to results still waiting for the same name. Scripting {0, 7} makes the next call
    // return 0, the one after it 7, and later ones fresh handles.
    queue.insert(queue.end(), results.begin(), results.end());
}

uint64_t FakeEngine::make(const std::string& name) {
    uint64_t handle;
    auto it = _scripted.find(name);
    if (it != _scripted.end() && !it->second.empty()) {
        handle = it->second.front();
        it->second.pop_front();
    } else {
        handle = ++_nextHandle;
    }
    // A scripted 0 stands for a failed creation and must not become alive, as there is nothing to
    // release. The first fresh handle of the process is 0x1001.
    if (handle != 0 && isOwnedKind(name)) {
        _live.insert(handle);
    }
    return handle;
}

uint64_t FakeEngine::makePart(const std::string& function, uint64_t owner, const std::string& name) {
    // The function is part of the key, so a boolean and a number input of the same name on one
    // machine get different handles.
    const auto key = std::make_tuple(function, owner, name);
    if (const auto found = _parts.find(key); found != _parts.end()) {
        return found->second;
    }
    const uint64_t handle = make(function);
    // A failed lookup is not remembered, so asking again takes the next scripted or fresh handle.
    if (handle != 0) {
        _parts.emplace(key, handle);
    }
    return handle;
}

void FakeEngine::release(const std::string& name, uint64_t handle) {
    if (_live.erase(handle) == 0) {
        fault(name + " of a dead or unknown handle " + std::to_string(handle));
    }
    // Drops the parts whose owner, the second element of the key, is this handle. If the same
    // owner value is scripted again, its parts are made anew.
    std::erase_if(_parts, [handle](const auto& part) { return std::get<1>(part.first) == handle; });
}

bool FakeEngine::lacksMachine(uint64_t artboard) const {
    const auto named = _artboardNames.find(artboard);
    return named != _artboardNames.end() && _machineless.count(named->second) > 0;
}

bool FakeEngine::scriptedBool(const std::string& name) const {
    auto it = _bools.find(name);
    // Calls succeed unless a test scripts false.
    return it == _bools.end() ? true : it->second;
}

const std::vector<PathCommand>& FakeEngine::pathCommands(uint64_t path) const {
    // A static empty list gives the returned reference something to refer to when the path is
    // unknown.
    static const std::vector<PathCommand> none;
    auto it = _paths.find(path);
    return it == _paths.end() ? none : it->second;
}

std::string describe(const Call& c) {
    std::ostringstream out;
    out << c.name << "(";
    for (size_t i = 0; i < c.args.size(); ++i) {
        if (i > 0) {
            out << ", ";
        }
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    out << '"' << v << '"';
                } else if constexpr (std::is_same_v<T, bool>) {
                    out << (v ? "true" : "false");
                } else if constexpr (std::is_same_v<T, float>) {
                    // Nine significant digits tell any two floats apart, so 0.1f prints as
                    // 0.100000001f and a mismatch in the last bit shows up in the message.
                    out << std::setprecision(9) << v << "f";
                } else {
                    out << v;
                }
            },
            c.args[i]);
    }
    out << ")";
    if (!c.bytes.empty()) {
        out << " bytes[" << c.bytes.size() << "]:";
        // The dump stops after 64 bytes to keep failure messages short; the count in brackets is
        // still the full size.
        for (size_t i = 0; i < c.bytes.size() && i < 64; ++i) {
            out << ' ' << std::hex << std::setw(2) << std::setfill('0') << int{c.bytes[i]} << std::dec;
        }
        if (c.bytes.size() > 64) {
            out << " ...";
        }
    }
    return out.str();
}

// GoogleTest finds this overload through the argument's namespace and uses it to print a Call when
// a comparison fails.
void PrintTo(const Call& c, std::ostream* os) {
    *os << describe(c);
}

// Takes the bytes as they lie in memory, the same way recorded buffers are copied. The overload
// sets the length, 4 bytes for float and uint32_t and 8 for uint64_t, so a plain int argument is
// ambiguous and needs a cast.
std::vector<uint8_t> bytesOf(float value) {
    return copyBytes(&value, sizeof value);
}
std::vector<uint8_t> bytesOf(uint32_t value) {
    return copyBytes(&value, sizeof value);
}
std::vector<uint8_t> bytesOf(uint64_t value) {
    return copyBytes(&value, sizeof value);
}

} // namespace kestro::testing
