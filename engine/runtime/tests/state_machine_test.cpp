/*
 * Drives small hand-built state machines through timed advances and checks which state a layer is
 * in and which values land on the artboard's nodes. Rig builds a two-node model, instantiates the
 * artboard and then a machine on top of it; the tests set inputs, call advance and read the node
 * fields back. Inputs must be set before the advance that should see them, and the first advance
 * is what leaves the entry state. States are told apart by recognisable x or y values, so a
 * coordinate shows whose animation was applied.
 */
#include "runtime/artboard_instance.hpp"
#include "runtime/state_machine_instance.hpp"
#include "test_models.hpp"

#include <gtest/gtest.h>

namespace orvo::runtime {
namespace {

using namespace orvo::testing;
using model::ConditionOp;
using model::InputKind;
using model::LoopMode;
using model::Property;
using model::StateKind;

constexpr int32_t kTarget = 0; // group whose x (and y) identify the applied pose
constexpr int32_t kBox = 1;    // rectangle with one fill and one stroke

// One artboard with the given animations and one state machine.
struct Rig {
    // Layers name animations and inputs by index, so the order in which a test lists them is part
    // of its setup.
    Rig(std::vector<model::Animation> animations, std::vector<model::Input> inputs,
        std::vector<model::Layer> layers) {
        // The order of this node list is what makes kTarget 0 and kBox 1. The target's setup x and
        // y are both 0, the value the tests expect when no active state keys them.
        model::Artboard a =
            artboard("rig", 100, 100, {group("target"), rectangle("box", -1, 10, 10, 0xFF000000)});
        a.animations = std::move(animations);
        model::StateMachine machine;
        machine.name = "machine";
        machine.inputs = std::move(inputs);
        machine.layers = std::move(layers);
        a.stateMachines.push_back(std::move(machine));
        artboardInstance = std::make_shared<ArtboardInstance>(fileOf({std::move(a)}), 0);
        // The machine shares ownership of the artboard instance and writes its poses there, so the
        // artboard has to exist first.
        machine_ = std::make_unique<StateMachineInstance>(artboardInstance, 0);
    }

    StateMachineInstance& machine() { return *machine_; }
    // Reads the live node, so it shows the pose of the last advance. It needs artboardInstance to
    // be set, which no longer holds once a test has reset it.
    float x() const { return artboardInstance->node(kTarget).x; }
    float y() const { return artboardInstance->node(kTarget).y; }

    std::shared_ptr<ArtboardInstance> artboardInstance;
    std::unique_ptr<StateMachineInstance> machine_;
};

// State 0 is the entry in each layer built here. The any state is named by its index in the same
// list, and -1 means the layer has none.
model::Layer layer(std::vector<model::State> states, int32_t any = -1) {
    model::Layer l;
    l.states = std::move(states);
    l.entry = 0;
    l.any = any;
    return l;
}

// entry -> A (x = 1) -[conditions]-> B (x = 2)
Rig twoStates(std::vector<model::Input> inputs, std::vector<model::Condition> conditions) {
    // State and animation indices differ by one here: state 0 is the entry, so state 1 plays
    // animation 0 (A) and state 2 plays animation 1 (B). Both transitions have no mix time, so x
    // jumps straight from 1 to 2.
    return Rig({pose("A", kTarget, 1), pose("B", kTarget, 2)}, std::move(inputs),
               {layer({state(StateKind::entry, 0, {transition(1)}),
                       state(StateKind::animation, 0, {transition(2, std::move(conditions))}),
                       state(StateKind::animation, 1)})});
}

// Even an advance of zero seconds leaves the entry state and applies the pose of the state it
// reaches; before it, x still has its setup value.
TEST(StateMachine, EntryTransitionsAreTakenAtTheFirstAdvance) {
    Rig rig = twoStates({}, {when(0)}); // condition on a missing input never holds
    EXPECT_EQ(rig.x(), 0);
    rig.machine().advance(0);
    EXPECT_EQ(rig.machine().currentState(0), 1);
    EXPECT_EQ(rig.x(), 1);
}

TEST(StateMachine, ConditionKinds) {
    struct Case {
        const char* name;
        InputKind kind;
        ConditionOp op;
        float operand;
        float set;     // value given to the input before the second advance (trigger: fired when != 0)
        // For example "num <= 5" starts at 6, because a start at 0 would already hold and B would
        // be reached before the value under test was set.
        float initial; // value before the first advance, which must not satisfy the condition
        bool taken;
    };
    const Case cases[] = {
        {"bool == true, set true", InputKind::boolean, ConditionOp::equal, 1, 1, 0, true},
        {"bool == true, set false", InputKind::boolean, ConditionOp::equal, 1, 0, 0, false},
        {"bool != true, set false", InputKind::boolean, ConditionOp::notEqual, 1, 0, 1, true},
        {"bool == false, set true", InputKind::boolean, ConditionOp::equal, 0, 1, 1, false},
        {"num == 5, set 5", InputKind::number, ConditionOp::equal, 5, 5, 0, true},
        {"num == 5, set 5.5", InputKind::number, ConditionOp::equal, 5, 5.5f, 0, false},
        {"num != 5, set 4", InputKind::number, ConditionOp::notEqual, 5, 4, 5, true},
        {"num != 5, set 5", InputKind::number, ConditionOp::notEqual, 5, 5, 5, false},
        {"num < 5, set 4", InputKind::number, ConditionOp::less, 5, 4, 5, true},
        {"num < 5, set 5", InputKind::number, ConditionOp::less, 5, 5, 5, false},
        {"num <= 5, set 5", InputKind::number, ConditionOp::lessOrEqual, 5, 5, 6, true},
        {"num <= 5, set 6", InputKind::number, ConditionOp::lessOrEqual, 5, 6, 6, false},
        {"num > 5, set 6", InputKind::number, ConditionOp::greater, 5, 6, 0, true},
        {"num > 5, set 5", InputKind::number, ConditionOp::greater, 5, 5, 0, false},
        {"num >= 5, set 5", InputKind::number, ConditionOp::greaterOrEqual, 5, 5, 0, true},
        {"num >= 5, set 4", InputKind::number, ConditionOp::greaterOrEqual, 5, 4, 0, false},
        {"trigger fired", InputKind::trigger, ConditionOp::equal, 0, 1, 0, true},
        {"trigger not fired", InputKind::trigger, ConditionOp::equal, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case keeps the state reached in one case from leaking into the
        // next.
        Rig rig = twoStates({input("in", c.kind, c.initial)}, {when(0, c.op, c.operand)});
        rig.machine().advance(0);
        // Stops the test if the initial value already let the transition through, since the second
        // advance would then prove nothing.
        ASSERT_EQ(rig.x(), 1) << c.name;
        switch (c.kind) {
        case InputKind::boolean:
            rig.machine().setBoolean(0, c.set != 0);
            break;
        case InputKind::number:
            rig.machine().setNumber(0, c.set);
            break;
        case InputKind::trigger:
            // A trigger has no value to set, so the "not fired" case simply leaves it alone.
            if (c.set != 0) {
                rig.machine().fire(0);
            }
            break;
        }
        rig.machine().advance(0.1f);
        EXPECT_EQ(rig.x(), c.taken ? 2 : 1) << c.name;
    }
}

// With the boolean true and the number still 0, only one of the two conditions holds and A stays.
// Setting the number to 4 makes 4 > 3 true as well, and the boolean keeps its value between
// advances.
TEST(StateMachine, AllConditionsMustHold) {
    Rig rig = twoStates({input("a", InputKind::boolean), input("n", InputKind::number)},
                        {when(0, ConditionOp::equal, 1), when(1, ConditionOp::greater, 3)});
    rig.machine().advance(0);
    rig.machine().setBoolean(0, true);
    rig.machine().advance(0.1f);
    EXPECT_EQ(rig.x(), 1);
    rig.machine().setNumber(1, 4);
    rig.machine().advance(0.1f);
    EXPECT_EQ(rig.x(), 2);
}

TEST(StateMachine, NumberInputsHoldThirtyTwoBitFloats) {
    Rig rig = twoStates({input("n", InputKind::number, 0.5f)}, {});
    // The default value is readable before any advance.
    EXPECT_EQ(rig.machine().inputValue(0), 0.5f);
    rig.machine().setNumber(0, 0.1f);
    EXPECT_EQ(rig.machine().inputValue(0), 0.1f);
    // The float nearest to 0.1 is slightly above the double 0.1, so widening the stored value
    // exposes its precision.
    EXPECT_GT(static_cast<double>(rig.machine().inputValue(0)), 0.1);
}

TEST(StateMachine, AnyStateTransitionsFromEveryStateButNotIntoItself) {
    // entry -> A; A -[b]-> B; any -[t]-> C (x = 3 + time)
    Rig rig({pose("A", kTarget, 1), pose("B", kTarget, 2), ramp("C", kTarget, 10, LoopMode::oneShot)},
            {input("t", InputKind::trigger), input("b", InputKind::boolean)},
            {layer({state(StateKind::entry, 0, {transition(1)}),
                    state(StateKind::animation, 0, {transition(2, {when(1, ConditionOp::equal, 1)})}),
                    state(StateKind::animation, 1), state(StateKind::animation, 2),
                    state(StateKind::any, 0, {transition(3, {when(0)})})},
                   4)});
    // C is a ramp, so while it plays x equals the time since C was entered. The any state is index
    // 4 and C is index 3.
    rig.machine().advance(0);
    rig.machine().setBoolean(1, true);
    rig.machine().advance(0);
    ASSERT_EQ(rig.machine().currentState(0), 2);
    rig.machine().fire(0);
    // The half second of the advance that takes the transition is not passed on to C, which starts
    // at 0.
    rig.machine().advance(0.5f);
    EXPECT_EQ(rig.machine().currentState(0), 3);
    EXPECT_EQ(rig.x(), 0); // entered at time 0
    rig.machine().advance(0.5f);
    rig.machine().fire(0);
    rig.machine().advance(0.5f); // any -> C while in C: not restarted
    // C has played 0.5 + 0.5 seconds; a restart by the second fire would have put x back to 0.
    EXPECT_FLOAT_EQ(rig.x(), 1);
}

// entry -> A (ramp, `loop`) -[b == true, exit time]-> B (x = 100)
Rig exitTimeRig(LoopMode loop, float exitTime) {
    // A lasts one second, so its seconds and its passes are the same number and an exit time of
    // 0.5 falls at 0.5 s. The mix time of 0 makes the change of state visible at once.
    return Rig({ramp("A", kTarget, 1, loop), pose("B", kTarget, 100)}, {input("b", InputKind::boolean, 1)},
               {layer({state(StateKind::entry, 0, {transition(1)}),
                       state(StateKind::animation, 0,
                             {transition(2, {when(0, ConditionOp::equal, 1)}, 0, exitTime)}),
                       state(StateKind::animation, 1)})});
}

TEST(StateMachine, ExitTime) {
    struct Case {
        const char* name;
        LoopMode loop;
        float exitTime;
        std::vector<std::pair<float, bool>> steps; // (advance seconds, condition) -> state after
        // Holds the expected state index after the step at the same position, 1 for A and 2 for B,
        // so it must be as long as steps.
        std::vector<int> states;
    };
    // In the "fraction of the current pass" case the total times are 0.6, 1.1, 1.4 and 1.6. At 1.4
    // the condition holds, but the second pass is only at 0.4, so A stays until 1.6. In the next
    // case the advance from 0.6 to 1.1 finishes the first pass, whose 0.5 mark was reached, so the
    // transition is taken although the new pass is at 0.1. Ping-pong counts each direction as a
    // pass: 1.6 is 0.6 of the second, short of 0.75, and 1.8 is enough.
    const Case cases[] = {
        {"one-shot half", LoopMode::oneShot, 0.5f, {{0.4f, true}, {0.1f, true}}, {1, 2}},
        {"one-shot done at its end", LoopMode::oneShot, 1, {{0.99f, true}, {0.02f, true}}, {1, 2}},
        {"one-shot beyond its end counts played time",
         LoopMode::oneShot,
         1.5f,
         {{1.2f, true}, {0.3f, true}},
         {1, 2}},
        {"loop: fraction of the current pass",
         LoopMode::loop,
         0.5f,
         {{0.6f, false}, {0.5f, false}, {0.3f, true}, {0.2f, true}},
         {1, 1, 1, 2}},
        {"loop: a pass ending inside the advance counts",
         LoopMode::loop,
         0.5f,
         {{0.6f, false}, {0.5f, true}},
         {1, 2}},
        {"ping-pong: per pass",
         LoopMode::pingPong,
         0.75f,
         {{1.1f, false}, {0.5f, true}, {0.2f, true}},
         {1, 1, 2}},
        {"loop: exit time above 1 counts total time",
         LoopMode::loop,
         2.5f,
         {{2.4f, true}, {0.2f, true}},
         {1, 2}},
    };
    for (const Case& c : cases) {
        Rig rig = exitTimeRig(c.loop, c.exitTime);
        // The input defaults to 1, so it is cleared before the zero-length advance that enters A.
        // The steps then measure A's time from 0.
        rig.machine().setBoolean(0, false);
        rig.machine().advance(0);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            rig.machine().setBoolean(0, c.steps[i].second);
            rig.machine().advance(c.steps[i].first);
            EXPECT_EQ(rig.machine().currentState(0), c.states[i]) << c.name << ", step " << i;
        }
    }
}

TEST(StateMachine, MixBlendsOutgoingIntoIncomingLinearly) {
    // A: x = 0, y = 20, fill black. B: x = 10, fill white (y not keyed: setup 0).
    model::Animation a =
        animation("A", 1, LoopMode::loop,
                  {keyed(kTarget, Property::x, {key(0, 0)}), keyed(kTarget, Property::y, {key(0, 20)}),
                   keyed(kBox, Property::fillColor, {colorKey(0, 0xFF000000)})});
    // This colour differs from A's in all four bytes, with alpha running from FF to 00 while the
    // other channels run from 00 to FF.
    model::Animation b = animation("B", 1, LoopMode::loop,
                                   {keyed(kTarget, Property::x, {key(0, 10)}),
                                    keyed(kBox, Property::fillColor, {colorKey(0, 0x00FFFFFF)})});
    // The last argument of the transition to B is its mix time of one second, so the seconds
    // advanced after it is taken equal B's weight.
    Rig rig({a, b}, {input("go", InputKind::boolean)},
            {layer({state(StateKind::entry, 0, {transition(1)}),
                    state(StateKind::animation, 0, {transition(2, {when(0, ConditionOp::equal, 1)}, 1)}),
                    state(StateKind::animation, 1)})});
    rig.machine().advance(0);
    rig.machine().setBoolean(0, true);
    rig.machine().advance(0.1f); // transition taken: the mix starts at 0
    EXPECT_FLOAT_EQ(rig.x(), 0);
    EXPECT_FLOAT_EQ(rig.y(), 20);
    rig.machine().advance(0.25f);
    // B weighs 0.25 here, so x is 0 · 0.75 + 10 · 0.25.
    EXPECT_FLOAT_EQ(rig.x(), 2.5f);
    EXPECT_FLOAT_EQ(rig.y(), 15); // keyed by the outgoing state only: fades to the setup value
    rig.machine().advance(0.25f);
    // Halfway between 00 and FF is 127.5, which rounds up to 80 in each channel, alpha included.
    EXPECT_EQ(rig.artboardInstance->node(kBox).fillColors[0], 0x80808080u);
    // The mix has now run 0.25 + 0.25 + 0.5 = 1 second, so A has no influence left.
    rig.machine().advance(0.5f);
    EXPECT_FLOAT_EQ(rig.x(), 10);
    EXPECT_FLOAT_EQ(rig.y(), 0);
    EXPECT_EQ(rig.artboardInstance->node(kBox).fillColors[0], 0x00FFFFFFu);
}

TEST(StateMachine, BlendByNumberWeighsTheTwoNeighbouringEntries) {
    model::State blend = state(StateKind::blend1D);
    blend.input = 0;
    // Each entry pairs an input value with an animation index. Only the first animation keys y,
    // which shows how a property missing from one neighbour is blended.
    blend.blend = {{0, 0}, {10, 1}, {20, 2}};
    model::Animation first =
        animation("first", 1, LoopMode::loop,
                  {keyed(kTarget, Property::x, {key(0, 0)}), keyed(kTarget, Property::y, {key(0, 10)})});
    Rig rig({first, pose("second", kTarget, 100), pose("third", kTarget, 50)},
            {input("n", InputKind::number)}, {layer({state(StateKind::entry, 0, {transition(1)}), blend})});
    struct Case {
        float value, x, y;
    };
    // At 5 the first two entries weigh one half each: x is (0 + 100) / 2 = 50, and y is 10 · 0.5
    // plus the setup 0, giving 5. At 15 x is (100 + 50) / 2 = 75. Inputs below 0 or above 20 take
    // the end entry alone.
    const Case cases[] = {{5, 50, 5}, {15, 75, 0}, {10, 100, 0}, {-3, 0, 10},
                          {0, 0, 10}, {25, 50, 0}, {20, 50, 0}};
    // The cases share one rig and jump up and down, so a result that depended on the previous
    // input would show up as a failure.
    for (const Case& c : cases) {
        rig.machine().setNumber(0, c.value);
        rig.machine().advance(0.1f);
        EXPECT_FLOAT_EQ(rig.x(), c.x) << "input " << c.value;
        EXPECT_FLOAT_EQ(rig.y(), c.y) << "input " << c.value;
    }
}

TEST(StateMachine, TimeByNumberWrapsByLoopMode) {
    struct Case {
        LoopMode loop;
        // Here value is the animation time before wrapping and x the time after it, since the ramp
        // makes x read the time.
        float value, x;
    };
    // The animation lasts 2 seconds. Looping takes -0.5 to 1.5; ping-pong reflects 2.5 to 4 − 2.5
    // = 1.5 and repeats after 4 seconds, so 5 becomes 1; one-shot clamps to the range 0 to 2.
    const Case cases[] = {
        {LoopMode::loop, 2.5f, 0.5f},     {LoopMode::loop, -0.5f, 1.5f},   {LoopMode::pingPong, 2.5f, 1.5f},
        {LoopMode::pingPong, 5.0f, 1.0f}, {LoopMode::oneShot, 2.5f, 2.0f}, {LoopMode::oneShot, -1, 0},
    };
    for (const Case& c : cases) {
        model::State byNumber = state(StateKind::timeByNumber, 0);
        byNumber.input = 0;
        byNumber.timeScale = 0.5f;
        Rig rig({ramp("dial", kTarget, 2, c.loop)}, {input("n", InputKind::number)},
                {layer({state(StateKind::entry, 0, {transition(1)}), byNumber})});
        rig.machine().setNumber(0, c.value * 2); // time = value x timeScale
        // The three seconds must not move the dial, because the input alone sets the time.
        rig.machine().advance(3);
        EXPECT_NEAR(rig.x(), c.x, 1e-5) << "loop " << static_cast<int>(c.loop) << " value " << c.value;
    }
}

TEST(StateMachine, LayersApplyInOrderAndAnExitStateEndsALayer) {
    model::Animation yOnly = animation("y", 1, LoopMode::loop, {keyed(kTarget, Property::y, {key(0, 7)})});
    // The first two layers both key x, and only the second has a way to its exit state, at index
    // 2. The third keys y alone.
    Rig rig({pose("base", kTarget, 1), pose("over", kTarget, 5), yOnly}, {input("leave", InputKind::boolean)},
            {layer({state(StateKind::entry, 0, {transition(1)}), state(StateKind::animation, 0)}),
             layer({state(StateKind::entry, 0, {transition(1)}),
                    state(StateKind::animation, 1, {transition(2, {when(0, ConditionOp::equal, 1)})}),
                    state(StateKind::exit)}),
             layer({state(StateKind::entry, 0, {transition(1)}), state(StateKind::animation, 2)})});
    rig.machine().advance(0);
    EXPECT_EQ(rig.x(), 5); // the later layer wins
    EXPECT_EQ(rig.y(), 7); // a later layer that keys other properties leaves x alone
    rig.machine().setBoolean(0, true);
    rig.machine().advance(0.1f);
    // An ended layer reports -1 instead of the index of its exit state, and it stops writing x, so
    // the first layer's 1 shows again.
    EXPECT_EQ(rig.machine().currentState(1), -1);
    EXPECT_EQ(rig.x(), 1);
    EXPECT_EQ(rig.y(), 7);
}

TEST(StateMachine, TriggersAreSpentPerLayerAndClearedAfterTheAdvance) {
    // Layer 0: A <-> B on the same trigger. Layer 1: C -> D on it too.
    Rig rig({pose("A", kTarget, 1), pose("B", kTarget, 2),
             animation("C", 1, LoopMode::loop, {keyed(kTarget, Property::y, {key(0, 3)})}),
             animation("D", 1, LoopMode::loop, {keyed(kTarget, Property::y, {key(0, 4)})})},
            {input("t", InputKind::trigger)},
            {layer({state(StateKind::entry, 0, {transition(1)}),
                    state(StateKind::animation, 0, {transition(2, {when(0)})}),
                    state(StateKind::animation, 1, {transition(1, {when(0)})})}),
             layer({state(StateKind::entry, 0, {transition(1)}),
                    state(StateKind::animation, 2, {transition(2, {when(0)})}),
                    state(StateKind::animation, 3)})});
    rig.machine().advance(0);
    rig.machine().fire(0);
    // A fired trigger reads as 1 until an advance has run.
    EXPECT_EQ(rig.machine().inputValue(0), 1);
    rig.machine().advance(0.1f);
    // B has a transition back to A on the same trigger, so x would be 1 again if one fire could be
    // used twice within a layer.
    EXPECT_EQ(rig.x(), 2); // one step, not bounced back by the same trigger
    EXPECT_EQ(rig.y(), 4); // the other layer saw it too
    EXPECT_EQ(rig.machine().inputValue(0), 0);
    rig.machine().advance(0.1f);
    EXPECT_EQ(rig.x(), 2); // consumed: nothing happens without a new fire
    rig.machine().fire(0);
    rig.machine().advance(0.1f);
    EXPECT_EQ(rig.x(), 1);
}

// The transitions between A and B have no conditions, exit time or mix, so each could be followed
// at once for ever. The main point is that advance returns; which of the two states it stops in is
// left open.
TEST(StateMachine, ACycleOfInstantTransitionsIsBounded) {
    Rig rig(
        {pose("A", kTarget, 1), pose("B", kTarget, 2)}, {},
        {layer({state(StateKind::entry, 0, {transition(1)}), state(StateKind::animation, 0, {transition(2)}),
                state(StateKind::animation, 1, {transition(1)})})});
    for (int i = 0; i < 3; ++i) {
        rig.machine().advance(0.1f);
        const int current = rig.machine().currentState(0);
        EXPECT_TRUE(current == 1 || current == 2);
    }
}

TEST(StateMachine, PropertiesNoStateKeysAnyMoreReturnToTheirSetupValue) {
    model::Animation yOnly = animation("y", 1, LoopMode::loop, {keyed(kTarget, Property::y, {key(0, 9)})});
    Rig rig = Rig({pose("A", kTarget, 1), yOnly}, {input("b", InputKind::boolean)},
                  {layer({state(StateKind::entry, 0, {transition(1)}),
                          state(StateKind::animation, 0, {transition(2, {when(0, ConditionOp::equal, 1)})}),
                          state(StateKind::animation, 1)})});
    rig.machine().advance(0);
    EXPECT_EQ(rig.x(), 1);
    rig.machine().setBoolean(0, true);
    rig.machine().advance(0.1f);
    // Nothing active keys x after A is left, so it goes back to 0 instead of keeping A's 1.
    EXPECT_EQ(rig.x(), 0);
    EXPECT_EQ(rig.y(), 9);
}

TEST(StateMachine, KeepsItsArtboardAliveWhenTheArtboardIsDroppedFirst) {
    Rig rig = twoStates({}, {});
    std::weak_ptr<ArtboardInstance> weak = rig.artboardInstance;
    // From here the machine holds the remaining reference, and advancing it must still have an
    // artboard to write to.
    rig.artboardInstance.reset();
    rig.machine().advance(0.1f);
    EXPECT_FALSE(weak.expired());
    rig.machine_.reset();
    // Dropping the machine frees the artboard, so the two do not keep each other alive.
    EXPECT_TRUE(weak.expired());
}

TEST(StateMachine, ATargetKeyedTwiceByOneAnimationIsNotWeighedTwice) {
    model::Animation twice =
        animation("twice", 1, LoopMode::loop,
                  {keyed(kTarget, Property::x, {key(0, 10)}), keyed(kTarget, Property::x, {key(0, 30)})});
    Rig rig({twice, pose("other", kTarget, 0)}, {input("go", InputKind::boolean)},
            {layer({state(StateKind::entry, 0, {transition(1)}),
                    state(StateKind::animation, 0, {transition(2, {when(0, ConditionOp::equal, 1)}, 1)}),
                    state(StateKind::animation, 1)})});
    rig.machine().advance(0);
    // The first of the two key lists supplies the value, and the 30 is ignored.
    EXPECT_EQ(rig.x(), 10);
    rig.machine().setBoolean(0, true);
    // Takes the transition without using up any mix time, so the next advance puts the mix at
    // exactly one half.
    rig.machine().advance(0);
    rig.machine().advance(0.5f);
    // 10 · 0.5 + 0 · 0.5 is 5; adding the second list at the same weight would give 20.
    EXPECT_FLOAT_EQ(rig.x(), 5);
}

} // namespace
} // namespace orvo::runtime
