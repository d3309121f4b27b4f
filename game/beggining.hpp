#pragma once

// The level's entry gate behind the hero's start; the level's start opens it.

#include "dynamic_scene_object.hpp"

namespace wendo {

class Beggining final : public DynamicSceneObject {
public:
    using DynamicSceneObject::DynamicSceneObject;
    // Sets the number input "numdoor" to 1 when the machine has it.
    void start();
};

} // namespace wendo
