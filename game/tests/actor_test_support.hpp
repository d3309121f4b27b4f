#pragma once

// The actors on an empty level over the recording engine. One decoded file stands in for both the
// character file and the zombies file (the recording engine finds any artboard by any name, unless a
// test tells it that a name is missing), every artboard has the same small box, a virtual clock drives
// the hero's two stopwatches, and the generators are seeded so that every run draws alike.

#include "fake_engine_test.hpp"
#include "hero.hpp"
#include "pickup.hpp"
#include "scene.hpp"
#include "zombie.hpp"

#include "toolkit/clock.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace wendo::testing {

using kestro::testing::Arg;
using kestro::testing::Call;
using kestro::testing::fake;

// Every artboard: 200 wide and 300 high, standing on its origin, so that a zombie's box holds the
// circle shots test against (radius 100, 174 above its feet). A zombie touches the hero when it stands
// `contactAhead` further down the road than he does and within 140 of him sideways.
constexpr std::array<float, 4> actorBox{-100, -300, 100, 0};
constexpr double contactAhead = 150.0;

template <typename T>
uint64_t handleOf(const T& object) {
    return dynamic_cast<const kestro::OrvoFFIReference&>(object).pointer();
}

// The calls of `function` whose first argument is `handle`.
inline std::vector<Call> callsOn(const std::string& function, uint64_t handle) {
    std::vector<Call> found;
    for (const Call& call : fake().callsNamed(function)) {
        if (!call.args.empty() && call.args[0] == Arg{handle}) {
            found.push_back(call);
        }
    }
    return found;
}

enum class Input { number, boolean, trigger };

// Inputs as the engine holds them. Looking an input up again gives the same handle (the engine keeps
// one per machine and name), so these read what the actors wrote; 0 when the machine has none.
inline uint64_t inputHandle(kestro::StateMachine& machine, Input kind, const std::string& name) {
    switch (kind) {
    case Input::number:
        if (auto input = machine.number(name)) {
            return handleOf(*input);
        }
        break;
    case Input::boolean:
        if (auto input = machine.boolean(name)) {
            return handleOf(*input);
        }
        break;
    case Input::trigger:
        if (auto input = machine.trigger(name)) {
            return handleOf(*input);
        }
        break;
    }
    return 0;
}
inline double numberOf(kestro::StateMachine& machine, const std::string& name) {
    return fake().numbers()[inputHandle(machine, Input::number, name)];
}
inline void setNumber(kestro::StateMachine& machine, const std::string& name, double value) {
    fake().numbers()[inputHandle(machine, Input::number, name)] = static_cast<float>(value);
}
// How often the trigger `name` of `machine` was fired since the calls were last cleared.
inline size_t firesOf(kestro::StateMachine& machine, const std::string& name) {
    return callsOn("fireTrigger", inputHandle(machine, Input::trigger, name)).size();
}
// The values written to the boolean or number input `name` since the calls were last cleared.
inline std::vector<Arg> writesTo(kestro::StateMachine& machine, Input kind, const std::string& name) {
    const uint64_t input = inputHandle(machine, kind, name);
    std::vector<Arg> values;
    for (const Call& call : callsOn(kind == Input::boolean ? "setBooleanValue" : "setNumberValue", input)) {
        values.push_back(call.args[1]);
    }
    return values;
}

class ActorTest : public kestro::testing::FakeEngineTest {
protected:
    static constexpr int64_t ticksPerSecond = 1'000'000;

    void SetUp() override {
        FakeEngineTest::SetUp();
        fake().setBounds(actorBox);
        // Before any stopwatch starts: a running stopwatch does not move between clocks.
        toolkit::setClock(&clock);
        GameRandom::seedAll(17);
        scene = std::make_unique<Scene>();
        const uint8_t bytes[] = {1};
        file = kestro::decodeFFIOrvoFile(bytes);
        scene->characterFile = file.get();
        scene->zombiesFile = file.get();
        scene->viewSize = toolkit::Size{800.0, 600.0};
    }

    void TearDown() override {
        scene->dispose();
        scene.reset();
        for (auto& machine : _heroMachines) {
            machine->dispose();
        }
        for (auto& artboard : _heroArtboards) {
            artboard->dispose();
        }
        file->dispose();
        MachineGunProjectile::releaseSharedPaint();
        toolkit::setClock(nullptr);
        GameRandom::seedAll(std::nullopt);
        EXPECT_EQ(fake().liveCount(), 0u);
        FakeEngineTest::TearDown();
    }

    // The level's hero, at `position`, with an end line far down the road unless a test moves it.
    Hero& makeHero(const Vec2D& position = Vec2D(1200.0, 0.0)) {
        auto character = file->artboard("Character");
        auto characterMachine = character->defaultStateMachine();
        auto healthBar = file->artboard("health_bar");
        auto healthBarMachine = healthBar->defaultStateMachine();
        scene->_character = std::make_unique<Hero>(*character, *healthBar, *healthBarMachine,
                                                   *characterMachine, position, *scene);
        scene->hero().setEndY(1e6);
        _heroArtboards.push_back(std::move(character));
        _heroArtboards.push_back(std::move(healthBar));
        _heroMachines.push_back(std::move(characterMachine));
        _heroMachines.push_back(std::move(healthBarMachine));
        return scene->hero();
    }

    // A fresh artboard of `name` and its machine, for an object the test places.
    template <typename T, typename... Extra>
    T* place(const Vec2D& position, const std::string& name = "piece", Extra&&... extra) {
        auto artboard = file->artboard(name);
        auto machine = artboard->defaultStateMachine();
        return scene->add(std::make_unique<T>(std::move(artboard), std::move(machine), position, *scene,
                                              std::forward<Extra>(extra)...));
    }

    // A zombie that never dies of damage: its hit counter starts far below the killing value.
    ZombieSceneObject* placeSturdyZombie(const Vec2D& position) {
        auto* zombie = place<ZombieSceneObject>(position);
        setNumber(zombie->stateMachine(), "Hit", -1000.0);
        return zombie;
    }

    // Two sturdy zombies take turns touching the hero until he dies; returns them.
    std::pair<ZombieSceneObject*, ZombieSceneObject*> killHero() {
        const Vec2D at = hero().position() + Vec2D(0.0, contactAhead);
        auto pair =
            std::pair(placeSturdyZombie(at + Vec2D(-20.0, 0.0)), placeSturdyZombie(at + Vec2D(20.0, 0.0)));
        for (int i = 0; i < 10 && !hero().dead(); ++i) {
            elapse(0.2);
            hero().advance(0.0);
        }
        EXPECT_TRUE(hero().dead());
        return pair;
    }

    // Moves the clock the hero's stopwatches read.
    void elapse(double seconds) {
        clock.advance(std::llround(seconds * static_cast<double>(ticksPerSecond)));
    }

    Hero& hero() { return scene->hero(); }
    // Those of the latest hero.
    kestro::StateMachine& heroMachine() { return **(_heroMachines.end() - 2); }
    kestro::StateMachine& healthBarMachine() { return *_heroMachines.back(); }
    kestro::Artboard& heroArtboard() { return **(_heroArtboards.end() - 2); }
    kestro::Artboard& healthBarArtboard() { return *_heroArtboards.back(); }

    toolkit::VirtualClock clock{ticksPerSecond};
    std::unique_ptr<Scene> scene;
    std::unique_ptr<kestro::File> file;

private:
    std::vector<std::unique_ptr<kestro::Artboard>> _heroArtboards;
    std::vector<std::unique_ptr<kestro::StateMachine>> _heroMachines;
};

} // namespace wendo::testing
