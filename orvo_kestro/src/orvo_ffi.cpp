/*
 * Implements the animation interfaces of orvo.hpp as thin wrappers around 64-bit engine handles.
 * Bytes become a file, a file yields artboards, and these yield state machines and parts; a lookup
 * that returns handle 0 becomes nullptr, so a wrapper made here starts with a nonzero handle.
 * Files, artboards and state machines delete their engine object once, while parts only borrow
 * theirs. Engine calls go through the named functions of native_functions.hpp, with texts and
 * handle arrays copied into native memory just for the call.
 */
#include "orvo_ffi.hpp"

#include "native_functions.hpp"
#include "orvo_renderer_ffi.hpp"

#include <cassert>
#include <cstring>

namespace kestro {
namespace {

using native::Handle;
using native::NativeFunction;
using native::NativeString;

// Looks `name` up under `owner` with `lookup`; nullptr when the engine finds nothing.
template <typename Result>
std::unique_ptr<Result> lookupNamed(NativeFunction<Handle(Handle, const char*)>& lookup, Handle owner,
                                    std::string_view name) {
    assert(owner != 0 && "a disposed handle is not used again");
    Handle found = 0;
    {
        // The inner scope frees the name copy as soon as the engine has answered, before the
        // wrapper is allocated.
        const NativeString nativeName(name);
        found = lookup(owner, nativeName.get());
    }
    return found == 0 ? nullptr : std::make_unique<Result>(found);
}

template <typename Result>
std::unique_ptr<Result> wrap(Handle handle) {
    return handle == 0 ? nullptr : std::make_unique<Result>(handle);
}

// The downcast is checked only in builds with asserts, so callers must keep to renderers from
// Renderer::make.
Handle rendererPointer(Renderer& renderer) {
    assert(dynamic_cast<FFIOrvoRenderer*>(&renderer) != nullptr && "renderers come from Renderer::make");
    return static_cast<FFIOrvoRenderer&>(renderer).pointer();
}

Handle pathPointer(RenderPath& path) {
    assert(dynamic_cast<FFIRenderPath*>(&path) != nullptr && "paths come from Renderer::makePath");
    return static_cast<FFIRenderPath&>(path).pointer();
}

// Entries must be non-null and not yet disposed, since dispose() leaves 0 as the handle.
Handle machinePointer(StateMachine* machine) {
    assert(machine != nullptr && dynamic_cast<FFIStateMachine*>(machine) != nullptr);
    return static_cast<FFIStateMachine*>(machine)->pointer();
}

// One 64-bit handle per machine, in list order, in newly allocated native memory.
native::NativeMemory machineArray(std::span<StateMachine* const> machines) {
    native::NativeMemory array = native::allocate(machines.size() * sizeof(Handle));
    for (size_t i = 0; i < machines.size(); ++i) {
        const Handle handle = machinePointer(machines[i]);
        // The array is raw bytes, so each handle is copied to its byte offset: with 8-byte
        // handles, the third of three goes to byte 16 of 24.
        std::memcpy(array.get() + i * sizeof(Handle), &handle, sizeof handle);
    }
    return array;
}

const Handle* handles(const native::NativeMemory& array) {
    return reinterpret_cast<const Handle*>(array.get());
}

} // namespace

// File --------------------------------------------------------------------------------------------

FFIOrvoFile::~FFIOrvoFile() {
    dispose();
}

std::unique_ptr<Artboard> FFIOrvoFile::artboard(std::string_view name) {
    return lookupNamed<FFIOrvoArtboard>(native::orvoFileArtboardNamed, _pointer, name);
}

std::unique_ptr<Artboard> FFIOrvoFile::defaultArtboard() {
    assert(_pointer != 0 && "a disposed file is not used again");
    return wrap<FFIOrvoArtboard>(native::orvoFileArtboardDefault(_pointer));
}

void FFIOrvoFile::dispose() {
    if (_pointer != 0) {
        native::deleteOrvoFile(_pointer);
        // Clearing the handle makes a second dispose(), or the destructor after it, a no-op
        // instead of a double delete.
        _pointer = 0;
    }
}

std::unique_ptr<FFIOrvoFile> decodeFFIOrvoFile(std::span<const uint8_t> bytes) {
    Handle file = 0;
    {
        // Empty input still gets a one-byte block from allocate, so the engine receives a non-null
        // pointer with length 0. The block is freed at the end of this scope, after loading.
        native::NativeMemory buffer = native::allocate(bytes.size());
        // memcpy must not be given the null pointer an empty span may hold.
        if (!bytes.empty()) {
            std::memcpy(buffer.get(), bytes.data(), bytes.size());
        }
        file = native::loadOrvoFile(buffer.get(), bytes.size());
    }
    return wrap<FFIOrvoFile>(file);
}

// Artboard ----------------------------------------------------------------------------------------

FFIOrvoArtboard::~FFIOrvoArtboard() {
    dispose();
}

std::unique_ptr<StateMachine> FFIOrvoArtboard::defaultStateMachine() {
    assert(_pointer != 0 && "a disposed artboard is not used again");
    return wrap<FFIStateMachine>(native::orvoArtboardStateMachineDefault(_pointer));
}

std::unique_ptr<Animation> FFIOrvoArtboard::animationNamed(std::string_view name) {
    return lookupNamed<FFIAnimation>(native::artboardAnimationNamed, _pointer, name);
}

std::unique_ptr<Component> FFIOrvoArtboard::component(std::string_view name) {
    return lookupNamed<FFIComponent>(native::artboardComponentNamed, _pointer, name);
}

// Both texts are copied because a string_view need not be zero-terminated, which the engine's
// functions require. The copies last until the return, after the call has finished.
bool FFIOrvoArtboard::setText(std::string_view name, std::string_view text) {
    assert(_pointer != 0 && "a disposed artboard is not used again");
    // Declaration order frees the text after the name, as the destructors run in reverse.
    const NativeString nativeText(text);
    const NativeString nativeName(name);
    return native::artboardSetText(_pointer, nativeName.get(), nativeText.get());
}

wendo::AABB FFIOrvoArtboard::bounds() const {
    assert(_pointer != 0 && "a disposed artboard is not used again");
    // The buffer is shared with FFIComponent::worldTransform(), so the four floats are copied into
    // the box before another query can overwrite them. Only the first 16 of its 24 bytes are read.
    float* const out = native::floatQueryBuffer();
    native::artboardBounds(_pointer, out);
    return wendo::AABB::fromValues(out[0], out[1], out[2], out[3]);
}

void FFIOrvoArtboard::setFrameOrigin(bool frameOrigin) {
    assert(_pointer != 0 && "a disposed artboard is not used again");
    native::artboardSetFrameOrigin(_pointer, frameOrigin);
}

void FFIOrvoArtboard::setRenderTransform(const wendo::Mat2D& transform) {
    assert(_pointer != 0 && "a disposed artboard is not used again");
    // Six values in the order xx, xy, yx, yy, tx, ty, as in the other calls here that pass a
    // matrix: a move by (10, 20) is 1, 0, 0, 1, 10, 20.
    const auto& v = transform.values();
    native::artboardSetRenderTransform(_pointer, v[0], v[1], v[2], v[3], v[4], v[5]);
}

void FFIOrvoArtboard::addToRenderPath(RenderPath& path, const wendo::Mat2D& transform) {
    assert(_pointer != 0 && "a disposed artboard is not used again");
    const auto& v = transform.values();
    native::artboardAddToRenderPath(_pointer, pathPointer(path), v[0], v[1], v[2], v[3], v[4], v[5]);
}

void FFIOrvoArtboard::draw(Renderer& renderer) {
    assert(_pointer != 0 && "a disposed artboard is not used again");
    native::artboardDraw(_pointer, rendererPointer(renderer));
}

// Wrappers for this artboard's animations and components hold plain handles and are not told, so
// they must not be used after this.
void FFIOrvoArtboard::dispose() {
    if (_pointer != 0) {
        native::deleteArtboardInstance(_pointer);
        _pointer = 0;
    }
}

// State machine -----------------------------------------------------------------------------------

FFIStateMachine::~FFIStateMachine() {
    dispose();
}

void FFIStateMachine::advance(double seconds) {
    assert(_pointer != 0 && "a disposed state machine is not used again");
    native::stateMachineInstanceAdvance(_pointer, static_cast<float>(seconds));
}

void FFIStateMachine::reset() {
    assert(_pointer != 0 && "a disposed state machine is not used again");
    native::stateMachineInstanceReset(_pointer);
}

std::unique_ptr<BooleanInput> FFIStateMachine::boolean(std::string_view name) {
    return lookupNamed<FFIBooleanInput>(native::stateMachineInstanceBoolean, _pointer, name);
}

std::unique_ptr<NumberInput> FFIStateMachine::number(std::string_view name) {
    return lookupNamed<FFINumberInput>(native::stateMachineInstanceNumber, _pointer, name);
}

std::unique_ptr<TriggerInput> FFIStateMachine::trigger(std::string_view name) {
    return lookupNamed<FFITriggerInput>(native::stateMachineInstanceTrigger, _pointer, name);
}

void FFIStateMachine::dispose() {
    if (_pointer != 0) {
        native::deleteStateMachineInstance(_pointer);
        _pointer = 0;
    }
}

// Parts -------------------------------------------------------------------------------------------

void FFIAnimation::advance(double seconds) {
    // There is no disposed-handle assert as in the owning classes: a part's handle is not cleared
    // when its owner goes, so it could not reveal that.
    native::animationInstanceAdvance(_pointer, static_cast<float>(seconds));
}

wendo::Mat2D FFIComponent::worldTransform() const {
    float* const out = native::floatQueryBuffer();
    native::componentGetWorldTransform(_pointer, out);
    wendo::Mat2D result;
    for (int i = 0; i < 6; ++i) {
        result[i] = out[i];
    }
    return result;
}

void FFIComponent::setWorldTransform(const wendo::Mat2D& transform) {
    const auto& v = transform.values();
    native::componentSetWorldTransform(_pointer, v[0], v[1], v[2], v[3], v[4], v[5]);
}

void FFIComponent::setLocalFromWorld(const wendo::Mat2D& transform) {
    const auto& v = transform.values();
    native::componentSetLocalFromWorld(_pointer, v[0], v[1], v[2], v[3], v[4], v[5]);
}

void FFIBooleanInput::setValue(bool value) {
    native::setBooleanValue(_pointer, value);
}

double FFINumberInput::value() const {
    // Widened from float: after setValue(0.1) this gives about 0.1000000015, so an exact
    // comparison with the double that was set can fail.
    return native::getNumberValue(_pointer);
}

void FFINumberInput::setValue(double value) {
    native::setNumberValue(_pointer, static_cast<float>(value));
}

void FFITriggerInput::fire() {
    native::fireTrigger(_pointer);
}

// Batches -----------------------------------------------------------------------------------------

void batchAdvanceFFI(std::span<StateMachine* const> machines, double seconds) {
    // Returns before building the array, as allocate would still hand back one byte for an empty
    // list.
    if (machines.empty()) {
        return;
    }
    const native::NativeMemory array = machineArray(machines);
    native::stateMachineInstanceBatchAdvance(handles(array), machines.size(), static_cast<float>(seconds));
}

// Builds the same handle array as batchAdvanceFFI but sends the renderer's handle along, so
// advancing and drawing take one call into the engine whatever the number of machines.
void batchAdvanceAndRenderFFI(std::span<StateMachine* const> machines, double seconds, Renderer& renderer) {
    if (machines.empty()) {
        return;
    }
    const native::NativeMemory array = machineArray(machines);
    native::stateMachineInstanceBatchAdvanceAndRender(handles(array), machines.size(),
                                                      static_cast<float>(seconds), rendererPointer(renderer));
}

} // namespace kestro
