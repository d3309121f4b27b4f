// Per-frame cost of the runtime: advancing a character-sized state machine (blend + mixes, cubic
// keyframes) and making a new artboard instance (what a zombie spawn costs).

#include "runtime/artboard_instance.hpp"
#include "runtime/state_machine_instance.hpp"
#include "test_models.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvo;
using namespace orvo::testing;

std::string name(char prefix, int index) {
    char text[16];
    // Sixteen bytes hold the prefix, the longest 32-bit int at 11 characters, and the terminator.
    std::snprintf(text, sizeof text, "%c%d", prefix, index);
    return text;
}

// 40 nodes (a tree of groups with rectangles), 6 animations of 30 cubic-keyed properties each, and a
// machine with a walk blend on one layer and triggered one-shots mixed in on another.
std::shared_ptr<const model::File> characterFile() {
    model::Artboard a = artboard("character", 400, 600);
    for (int i = 0; i < 40; ++i) {
        // Gives each parent up to three children: nodes 1 to 3 hang from 0, and 4 to 6 from 1. A
        // parent's index is always lower than its child's, as the world walk needs.
        const int32_t parent = i == 0 ? -1 : (i - 1) / 3;
        a.nodes.push_back(i % 2 == 0 ? group(name('g', i), parent, 5, 5)
                                     : rectangle(name('r', i), parent, 20, 10, 0xFF336699));
    }
    const model::Property properties[] = {model::Property::x, model::Property::y, model::Property::rotation};
    for (int n = 0; n < 6; ++n) {
        std::vector<model::KeyedProperty> keyedProperties;
        for (int p = 0; p < 30; ++p) {
            std::vector<model::Keyframe> keys;
            // Five keys at 0, 0.25, 0.5, 0.75 and 1 span the animation's whole length of 1.
            for (int k = 0; k < 5; ++k) {
                keys.push_back(key(static_cast<float>(k) * 0.25f, static_cast<float>(k * (p + n)),
                                   model::Interpolation::cubic));
            }
            // Nodes 0 to 29 get one keyed property each, while 30 to 39 move only through their
            // parents. All six animations key the same thirty properties, so blends and mixes have
            // real overlap to resolve.
            keyedProperties.push_back(keyed(p % 40, properties[p % 3], keys));
        }
        a.animations.push_back(animation(name('a', n), 1, model::LoopMode::loop, keyedProperties));
    }
    model::StateMachine machine;
    // The order fixes the indices used by the benchmark: 0 is walk and 1 is hit.
    machine.inputs = {input("walk", model::InputKind::number), input("hit", model::InputKind::trigger)};
    model::State blend = state(model::StateKind::blend1D);
    // These positions cover the 0 to 0.99 that the benchmark feeds into input 0.
    blend.blend = {{0, 0}, {0.5f, 1}, {1, 2}};
    model::Layer body;
    body.states = {state(model::StateKind::entry, 0, {transition(1)}), blend};
    model::Layer reactions;
    // The two animation states lead to each other, so the trigger can start a reaction again and
    // again.
    reactions.states = {state(model::StateKind::entry, 0, {transition(1)}),
                        state(model::StateKind::animation, 3, {transition(2, {when(1)}, 0.2f)}),
                        state(model::StateKind::animation, 4, {transition(1, {}, 0.2f, 1)})};
    machine.layers = {body, reactions};
    a.stateMachines.push_back(machine);
    return fileOf({a});
}

void BM_AdvanceCharacterMachine(benchmark::State& state) {
    auto artboard = std::make_shared<runtime::ArtboardInstance>(characterFile(), 0);
    runtime::StateMachineInstance machine(artboard, 0);
    int frame = 0;
    for (auto _ : state) {
        // Sweeps the blend from 0 to 0.99 over 100 frames, then drops back to 0.
        machine.setNumber(0, static_cast<float>(frame % 100) / 100);
        // Fires on the first frame and then every half second of played time.
        if (frame % 30 == 0) {
            machine.fire(1);
        }
        machine.advance(1.0f / 60);
        benchmark::DoNotOptimize(artboard->node(39).world);
        ++frame;
    }
}
BENCHMARK(BM_AdvanceCharacterMachine);

void BM_InstantiateCharacter(benchmark::State& state) {
    // Built outside the timed loop, so an iteration pays for the instance and machine, including
    // their destruction, but not for the model.
    const auto file = characterFile();
    for (auto _ : state) {
        auto artboard = std::make_shared<runtime::ArtboardInstance>(file, 0);
        runtime::StateMachineInstance machine(artboard, 0);
        benchmark::DoNotOptimize(machine);
    }
}
BENCHMARK(BM_InstantiateCharacter);

} // namespace
