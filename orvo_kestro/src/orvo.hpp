#pragma once

// Animation handles: a file yields artboard instances; an artboard instance yields its default state
// machine, named animations and named components; a state machine yields named inputs. Lookups that
// find nothing return nullptr, and callers skip what is missing.
//
// Files, artboards and state machines are owned by whoever asked for them and are released by
// dispose() (or, if still held, by the destructor): a state machine before its artboard, both before
// their file. Animations, components and inputs are parts of their owner and live as long as it does.

#include "math/aabb.hpp"
#include "math/mat2d.hpp"

#include <memory>
#include <string_view>

namespace kestro {

class Renderer;
class RenderPath;

class Animation {
public:
    virtual ~Animation() = default;
    virtual void advance(double seconds) = 0;
};

class Component {
public:
    virtual ~Component() = default;
    virtual wendo::Mat2D worldTransform() const = 0;
    virtual void setWorldTransform(const wendo::Mat2D& transform) = 0;
    // Sets the local transform so that the world transform becomes `transform`.
    virtual void setLocalFromWorld(const wendo::Mat2D& transform) = 0;
};

class BooleanInput {
public:
    virtual ~BooleanInput() = default;
    virtual void setValue(bool value) = 0;
};

class NumberInput {
public:
    virtual ~NumberInput() = default;
    // The engine keeps 32-bit floats: a value reads back as the nearest float.
    virtual double value() const = 0;
    virtual void setValue(double value) = 0;
};

class TriggerInput {
public:
    virtual ~TriggerInput() = default;
    virtual void fire() = 0;
};

class StateMachine {
public:
    virtual ~StateMachine() = default;
    virtual void advance(double seconds) = 0;
    // Starts the machine and the artboard it drives again as new instances of them would start;
    // input, component and animation parts looked up before stay valid.
    virtual void reset() = 0;
    [[nodiscard]] virtual std::unique_ptr<BooleanInput> boolean(std::string_view name) = 0;
    [[nodiscard]] virtual std::unique_ptr<NumberInput> number(std::string_view name) = 0;
    [[nodiscard]] virtual std::unique_ptr<TriggerInput> trigger(std::string_view name) = 0;
    virtual void dispose() = 0;
};

class Artboard {
public:
    virtual ~Artboard() = default;
    // A new instance every call, or nullptr when the artboard has no state machine.
    [[nodiscard]] virtual std::unique_ptr<StateMachine> defaultStateMachine() = 0;
    [[nodiscard]] virtual std::unique_ptr<Animation> animationNamed(std::string_view name) = 0;
    [[nodiscard]] virtual std::unique_ptr<Component> component(std::string_view name) = 0;
    // False when the engine has no text run of that name.
    virtual bool setText(std::string_view name, std::string_view text) = 0;
    // A new box every call: min x, min y, max x, max y.
    virtual wendo::AABB bounds() const = 0;
    virtual void setFrameOrigin(bool frameOrigin) = 0;
    // The transform batch rendering draws this artboard with.
    virtual void setRenderTransform(const wendo::Mat2D& transform) = 0;
    // Adds the artboard's shapes to the native path of `path`, which must have been made with
    // startEmpty; its pending commands are not encoded first.
    virtual void addToRenderPath(RenderPath& path, const wendo::Mat2D& transform) = 0;
    // Draws under the renderer's current transform.
    virtual void draw(Renderer& renderer) = 0;
    virtual void dispose() = 0;
};

class File {
public:
    virtual ~File() = default;
    // A new instance every call, or nullptr.
    [[nodiscard]] virtual std::unique_ptr<Artboard> artboard(std::string_view name) = 0;
    [[nodiscard]] virtual std::unique_ptr<Artboard> defaultArtboard() = 0;
    virtual void dispose() = 0;
};

} // namespace kestro
