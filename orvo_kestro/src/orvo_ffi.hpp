/*
 * Declares the handle-backed classes behind the interfaces in orvo.hpp, with loading and batch
 * functions beside them. Each class joins one interface to OrvoFFIReference, which keeps the
 * 64-bit engine handle, so callers work with the interface while the code in orvo_ffi.cpp can
 * reach the handle. Use starts at decodeFFIOrvoFile; files, artboards and state machines release
 * their engine object in dispose() or the destructor, and parts rely on their owner staying alive.
 */
#pragma once

#include "orvo.hpp"
#include "orvo_ffi_reference.hpp"

#include <cstdint>
#include <memory>
#include <span>

namespace kestro {

class FFIOrvoFile final : public File, public OrvoFFIReference {
public:
    // Takes over a handle the loader returned, which this object then deletes; two wrappers for
    // one handle would delete it twice.
    explicit FFIOrvoFile(uint64_t pointer) : OrvoFFIReference(pointer) {}
    ~FFIOrvoFile() override;

    std::unique_ptr<Artboard> artboard(std::string_view name) override;
    std::unique_ptr<Artboard> defaultArtboard() override;
    void dispose() override;
};

// Owns one artboard instance. Each is deleted separately, so two lookups of the same name need two
// releases, both before the file's.
class FFIOrvoArtboard final : public Artboard, public OrvoFFIReference {
public:
    explicit FFIOrvoArtboard(uint64_t pointer) : OrvoFFIReference(pointer) {}
    ~FFIOrvoArtboard() override;

    std::unique_ptr<StateMachine> defaultStateMachine() override;
    std::unique_ptr<Animation> animationNamed(std::string_view name) override;
    std::unique_ptr<Component> component(std::string_view name) override;
    bool setText(std::string_view name, std::string_view text) override;
    wendo::AABB bounds() const override;
    void setFrameOrigin(bool frameOrigin) override;
    void setRenderTransform(const wendo::Mat2D& transform) override;
    void addToRenderPath(RenderPath& path, const wendo::Mat2D& transform) override;
    void draw(Renderer& renderer) override;
    void dispose() override;
};

// Owns its machine instance, unlike the inputs looked up from it, which stop being usable when it
// is disposed.
class FFIStateMachine final : public StateMachine, public OrvoFFIReference {
public:
    explicit FFIStateMachine(uint64_t pointer) : OrvoFFIReference(pointer) {}
    ~FFIStateMachine() override;

    void advance(double seconds) override;
    void reset() override;
    std::unique_ptr<BooleanInput> boolean(std::string_view name) override;
    std::unique_ptr<NumberInput> number(std::string_view name) override;
    std::unique_ptr<TriggerInput> trigger(std::string_view name) override;
    void dispose() override;
};

// Borrows an animation of an artboard: there is no dispose() or destructor here, so dropping the
// wrapper deletes nothing in the engine.
class FFIAnimation final : public Animation, public OrvoFFIReference {
public:
    explicit FFIAnimation(uint64_t pointer) : OrvoFFIReference(pointer) {}
    void advance(double seconds) override;
};

// Reads and writes go to the engine each time and nothing is cached here, so two wrappers of one
// component work on the same transform.
class FFIComponent final : public Component, public OrvoFFIReference {
public:
    explicit FFIComponent(uint64_t pointer) : OrvoFFIReference(pointer) {}
    wendo::Mat2D worldTransform() const override;
    void setWorldTransform(const wendo::Mat2D& transform) override;
    void setLocalFromWorld(const wendo::Mat2D& transform) override;
};

class FFIBooleanInput final : public BooleanInput, public OrvoFFIReference {
public:
    explicit FFIBooleanInput(uint64_t pointer) : OrvoFFIReference(pointer) {}
    void setValue(bool value) override;
};

class FFINumberInput final : public NumberInput, public OrvoFFIReference {
public:
    explicit FFINumberInput(uint64_t pointer) : OrvoFFIReference(pointer) {}
    double value() const override;
    void setValue(double value) override;
};

class FFITriggerInput final : public TriggerInput, public OrvoFFIReference {
public:
    explicit FFITriggerInput(uint64_t pointer) : OrvoFFIReference(pointer) {}
    void fire() override;
};

// The engine's file for `bytes`, or nullptr when it cannot load them. The engine keeps nothing of
// the bytes.
[[nodiscard]] std::unique_ptr<FFIOrvoFile> decodeFFIOrvoFile(std::span<const uint8_t> bytes);

// Advances every machine by `seconds`, in order, with one native call; an empty list calls nothing.
void batchAdvanceFFI(std::span<StateMachine* const> machines, double seconds);
// Also draws each machine's artboard under its render transform, on top of the renderer's current
// transform.
void batchAdvanceAndRenderFFI(std::span<StateMachine* const> machines, double seconds, Renderer& renderer);

} // namespace kestro
