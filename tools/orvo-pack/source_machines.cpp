/*
 * Compiles state machines, replacing the names of inputs, animations and states with indices.
 * Inputs are read before the layers, because conditions and number-driven states look them up. A
 * layer is built in passes: all states are created and indexed, then transitions are read and
 * their target names queued, and at the end the queued names are resolved. A MachineCompiler
 * builds one machine and gives it away, so each list entry gets a new one.
 */
#include "source_compiler.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace orvo::source {

using namespace orvo::model;

namespace {

// States the compiler makes itself; authors may not use these names.
constexpr const char* kEntryName = "entry";
constexpr const char* kAnyName = "any";

class MachineCompiler {
public:
    explicit MachineCompiler(const NameIndex& animations) : _animations(animations) {}

    StateMachine compile(const Json& json, const Where& at);

private:
    void inputs(const Json& json, const Where& at);
    Layer layer(const Json& json, const Where& at);
    void state(const Json& json, const Where& at, State* state);
    std::vector<Transition> transitions(const Json& json, const Where& at);
    Condition condition(const Json& json, const Where& at);
    uint32_t animation(const Json& json, const Where& at);
    uint32_t input(const std::string& name, const Where& at, const char* what);
    uint32_t numberInput(const Json& json, const Where& at);

    const NameIndex& _animations;
    StateMachine _machine;
    NameIndex _inputs;
    // Per layer: state names to indices, and transitions to patch once every state is known.
    NameIndex _states;
    // The pointer goes into a state's transition vector, so that vector must not grow between
    // queuing and patching. The path is kept because an unknown name is noticed only after all the
    // transitions have been read.
    struct PendingTarget {
        Transition* transition;
        std::string to;
        Where at;
    };
    std::vector<PendingTarget> _pending;
};

// The index returned is the animation's position in the artboard, as compileAnimations assigned
// it.
uint32_t MachineCompiler::animation(const Json& json, const Where& at) {
    std::string n = name(json, at);
    auto it = _animations.find(n);
    if (it == _animations.end()) {
        fail(at, "no animation named \"" + n + "\"");
    }
    return it->second;
}

uint32_t MachineCompiler::input(const std::string& n, const Where& at, const char* what) {
    auto it = _inputs.find(n);
    if (it == _inputs.end()) {
        fail(at, std::string("no ") + what + " named \"" + n + "\"");
    }
    return it->second;
}

uint32_t MachineCompiler::numberInput(const Json& json, const Where& at) {
    // The name must already be in _inputs, and its index there is also its position in
    // _machine.inputs.
    uint32_t index = input(name(json, at), at, "input");
    if (_machine.inputs[index].kind != InputKind::number) {
        fail(at, "input \"" + _machine.inputs[index].name + "\" is not a number input");
    }
    return index;
}

// {"walking": false, "speed": 0, "shoot": "trigger", "x": {"type": "number", "default": 1}}
void MachineCompiler::inputs(const Json& json, const Where& at) {
    expectObject(json, at, "inputs by name");
    for (auto it = json.begin(); it != json.end(); ++it) {
        Where inputAt = at / it.key();
        Input in;
        in.name = it.key();
        if (in.name.empty()) {
            fail(inputAt, "an input needs a non-empty name");
        }
        const Json& v = it.value();
        // In the short form the JSON type picks the kind: false makes a boolean with default 0,
        // while 0 makes a number input with default 0.
        if (v.is_boolean()) {
            in.kind = InputKind::boolean;
            in.defaultValue = v.get<bool>() ? 1 : 0;
        } else if (v.is_number()) {
            in.kind = InputKind::number;
            in.defaultValue = number(v, inputAt);
        } else if (v.is_string() && v.get_ref<const std::string&>() == "trigger") {
            in.kind = InputKind::trigger;
        } else if (v.is_object()) {
            checkKeys(v, inputAt, {"type", "default"});
            if (!v.contains("type")) {
                fail(inputAt, "an input object needs a \"type\"");
            }
            in.kind = byName<InputKind>(v["type"], inputAt / "type",
                                        {{"boolean", InputKind::boolean},
                                         {"number", InputKind::number},
                                         {"trigger", InputKind::trigger}});
            // Without "default", the value that Input starts with is kept.
            if (const Json* d = member(v, "default")) {
                if (in.kind == InputKind::boolean) {
                    in.defaultValue = boolean(*d, inputAt / "default") ? 1 : 0;
                } else if (in.kind == InputKind::number) {
                    in.defaultValue = number(*d, inputAt / "default");
                } else {
                    fail(inputAt / "default", "a trigger has no default");
                }
            }
        } else {
            fail(inputAt, "expected false/true (boolean), a number (number input), \"trigger\" or "
                          "{\"type\", \"default\"}");
        }
        // The size before the push is this input's index. Keys of a JSON object are unique, so the
        // emplace cannot meet an existing name.
        _inputs.emplace(in.name, uint32_t(_machine.inputs.size()));
        _machine.inputs.push_back(in);
    }
}

// "walking", "!walking", "speed > 0.5", "armed == false", "shoot" (a trigger).
Condition MachineCompiler::condition(const Json& json, const Where& at) {
    std::string s = text(json, at);
    // Text made only of spaces and tabs becomes empty, which the checks below then refuse.
    auto trim = [](std::string t) {
        size_t b = t.find_first_not_of(" \t");
        size_t e = t.find_last_not_of(" \t");
        return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
    };
    // The search takes the first symbol in this list that occurs, so the two-character ones must
    // come first. Otherwise "speed <= 3" would match "<" and leave "= 3" as the value.
    static const std::pair<const char*, ConditionOp> kOps[] = {
        {"==", ConditionOp::equal},          {"!=", ConditionOp::notEqual}, {"<=", ConditionOp::lessOrEqual},
        {">=", ConditionOp::greaterOrEqual}, {"<", ConditionOp::less},      {">", ConditionOp::greater},
    };
    Condition c;
    std::string inputName, valueText;
    bool comparison = false;
    for (const auto& [symbol, op] : kOps) {
        size_t pos = s.find(symbol);
        if (pos != std::string::npos) {
            // For "speed > 0.5" the symbol is at position 6, so the name is "speed" and the value
            // "0.5" after trimming.
            inputName = trim(s.substr(0, pos));
            valueText = trim(s.substr(pos + std::char_traits<char>::length(symbol)));
            c.op = op;
            comparison = true;
            break;
        }
    }
    bool negated = false;
    if (!comparison) {
        inputName = trim(s);
        // A leading "!" counts only when there is no comparison. The second trim lets "! walking"
        // name the same input as "!walking".
        if (!inputName.empty() && inputName[0] == '!') {
            negated = true;
            inputName = trim(inputName.substr(1));
        }
    }
    if (inputName.empty()) {
        fail(at, "expected a condition: \"flag\", \"!flag\", \"number > 1\" or \"trigger\"");
    }
    c.input = input(inputName, at, "input");
    const Input& in = _machine.inputs[c.input];
    switch (in.kind) {
    case InputKind::trigger:
        // A trigger carries no value to compare, so it leaves the op and value that Condition
        // starts with.
        if (comparison || negated) {
            fail(at, "trigger \"" + inputName + "\" is a condition on its own, without a comparison");
        }
        break;
    case InputKind::boolean:
        // The short forms become comparisons: "walking" is stored as equal to 1 and "!walking" as
        // equal to 0.
        if (!comparison) {
            c.op = ConditionOp::equal;
            c.value = negated ? 0 : 1;
        } else if ((c.op != ConditionOp::equal && c.op != ConditionOp::notEqual) ||
                   (valueText != "true" && valueText != "false")) {
            fail(at, "boolean \"" + inputName + "\" compares with == or != against true or false");
        } else {
            // The operator is kept as written, so "armed != false" is stored as notEqual with the
            // value 0.
            c.value = valueText == "true" ? 1 : 0;
        }
        break;
    case InputKind::number: {
        if (!comparison) {
            fail(at, "number \"" + inputName + "\" needs a comparison such as \"" + inputName + " > 0\"");
        }
        char* end = nullptr;
        double v = std::strtod(valueText.c_str(), &end);
        // The whole text must be a number: "3x" stops at the x and is refused. Empty text is
        // tested separately because its end is also a terminator. strtod accepts "inf" and "nan",
        // hence isfinite, and the bound keeps the conversion to float below from overflowing.
        if (valueText.empty() || end == nullptr || *end != '\0' || !std::isfinite(v) ||
            std::fabs(v) > 3.0e38) {
            fail(at, "expected a number after the comparison");
        }
        c.value = float(v);
        break;
    }
    }
    return c;
}

std::vector<Transition> MachineCompiler::transitions(const Json& json, const Where& at) {
    expectArray(json, at, "a list of transitions");
    // Sized up front and filled by index. The targets are not set here; layer patches them once
    // the states are known.
    std::vector<Transition> result(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        Where tAt = at / i;
        const Json& t = json[i];
        expectObject(t, tAt, "a transition");
        checkKeys(t, tAt, {"to", "when", "mix", "exitTime"});
        if (!t.contains("to")) {
            fail(tAt, "a transition needs \"to\"");
        }
        Transition& transition = result[i];
        if (const Json* when = member(t, "when")) {
            // A single condition may stand without a list, and its path then has no index. Without
            // "when" the transition has no conditions.
            if (when->is_array()) {
                for (size_t j = 0; j < when->size(); ++j) {
                    transition.conditions.push_back(condition((*when)[j], tAt / "when" / j));
                }
            } else {
                transition.conditions.push_back(condition(*when, tAt / "when"));
            }
        }
        if (const Json* mix = member(t, "mix")) {
            transition.duration = numberAtLeast(*mix, tAt / "mix", 0);
        }
        if (const Json* exit = member(t, "exitTime")) {
            transition.exitTime = numberAtLeast(*exit, tAt / "exitTime", 0);
        }
    }
    return result;
}

void MachineCompiler::state(const Json& json, const Where& at, State* s) {
    expectObject(json, at, "a state");
    std::string type;
    // A written "type" decides; otherwise the keys do. "timeBy" is tested before "animation"
    // because such a state has both: {"animation": "run", "timeBy": "speed"} is a timeByNumber
    // state.
    if (const Json* t = member(json, "type")) {
        type = byName<std::string>(*t, at / "type",
                                   {{"animation", "animation"},
                                    {"blend", "blend"},
                                    {"timeByNumber", "timeByNumber"},
                                    {"exit", "exit"}});
    } else if (json.contains("blend")) {
        type = "blend";
    } else if (json.contains("timeBy")) {
        type = "timeByNumber";
    } else if (json.contains("animation")) {
        type = "animation";
    } else {
        fail(at, "a state needs \"animation\", \"blend\", \"timeBy\" or \"type\": \"exit\"");
    }
    if (type == "animation") {
        // Each kind has its own list of allowed keys, so a key that belongs to another kind, such
        // as "timeScale" here, is an error instead of being ignored.
        checkKeys(json, at, {"type", "animation", "speed", "transitions"});
        s->kind = StateKind::animation;
        if (!json.contains("animation")) {
            fail(at, "an animation state needs \"animation\"");
        }
        s->animation = animation(json["animation"], at / "animation");
        s->speed = numberOr(json, at, "speed", 1);
    } else if (type == "timeByNumber") {
        checkKeys(json, at, {"type", "animation", "timeBy", "timeScale", "transitions"});
        s->kind = StateKind::timeByNumber;
        if (!json.contains("animation") || !json.contains("timeBy")) {
            fail(at, "a time-by-number state needs \"animation\" and \"timeBy\"");
        }
        s->animation = animation(json["animation"], at / "animation");
        // The input must be a number input, because its value takes the place of a running clock.
        s->input = numberInput(json["timeBy"], at / "timeBy");
        s->timeScale = numberOr(json, at, "timeScale", 1);
    } else if (type == "blend") {
        checkKeys(json, at, {"type", "blend", "animations", "speed", "transitions"});
        s->kind = StateKind::blend1D;
        if (!json.contains("blend") || !json.contains("animations")) {
            fail(at, "a blend state needs \"blend\" (a number input) and \"animations\"");
        }
        s->input = numberInput(json["blend"], at / "blend");
        s->speed = numberOr(json, at, "speed", 1);
        const Json& entries = json["animations"];
        Where eAt = at / "animations";
        expectArray(entries, eAt, "a list of [value, \"animation\"]");
        if (entries.empty()) {
            fail(eAt, "a blend state needs at least one animation");
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].is_array() || entries[i].size() != 2) {
                fail(eAt / i, "expected [value, \"animation\"]");
            }
            BlendEntry entry;
            entry.value = number(entries[i][0], eAt / i / 0);
            // Values must rise strictly: 0, 0.5, 1 passes, while 0, 0.5, 0.5 fails at the third
            // entry. Each earlier pass has added one entry, so back() exists whenever i > 0.
            if (i > 0 && !(entry.value > s->blend.back().value)) {
                fail(eAt / i / 0, "blend values must increase");
            }
            entry.animation = animation(entries[i][1], eAt / i / 1);
            s->blend.push_back(entry);
        }
    } else {
        // An exit state takes no other key, so giving it "transitions" is an error.
        checkKeys(json, at, {"type"});
        s->kind = StateKind::exit;
    }
}

Layer MachineCompiler::layer(const Json& json, const Where& at) {
    Layer layer;
    layer.name = json.contains("name") ? text(json["name"], at / "name") : std::string();
    if (!json.contains("states")) {
        fail(at, "a layer needs \"states\"");
    }
    const Json& states = json["states"];
    Where statesAt = at / "states";
    expectObject(states, statesAt, "states by name");
    // The default entry target further down is the first key of this object, so it must not be
    // empty.
    if (states.empty()) {
        fail(statesAt, "a layer needs at least one state");
    }
    // State names belong to one layer, so two layers may use the same name, and queued pointers
    // from the previous layer must not be patched again.
    _states.clear();
    _pending.clear();
    // The entry state comes first, then the any state (when there are any-transitions), then the
    // author's states in order.
    State& entry = layer.states.emplace_back();
    entry.kind = StateKind::entry;
    entry.name = kEntryName;
    // Set before any further state is added, because growing the vector may invalidate the entry
    // reference above.
    layer.entry = 0;
    const Json* any = member(json, "any");
    if (any) {
        State& anyState = layer.states.emplace_back();
        anyState.kind = StateKind::any;
        anyState.name = kAnyName;
        layer.any = 1;
    }
    // The author's states start at 1, or at 2 when there is an any state. With an any state and
    // three of the author's, room for five is reserved.
    size_t first = layer.states.size();
    layer.states.reserve(first + states.size());
    for (auto it = states.begin(); it != states.end(); ++it) {
        if (it.key() == kEntryName || it.key() == kAnyName || it.key().empty()) {
            fail(statesAt / it.key(), "\"" + it.key() + "\" is not a usable state name");
        }
        // Only the author's states are indexed, so no transition can name the entry or the any
        // state as its target.
        _states[it.key()] = uint32_t(layer.states.size());
        State& s = layer.states.emplace_back();
        s.name = it.key();
        state(it.value(), statesAt / it.key(), &s);
    }
    // Transitions are read once every state exists, so they may point forward.
    auto attach = [&](State& s, const Json& list, const Where& listAt) {
        // The list must be in its final place before pointers to its elements are queued below.
        s.transitions = transitions(list, listAt);
        for (size_t i = 0; i < s.transitions.size(); ++i) {
            _pending.push_back({&s.transitions[i],
                                list[i]["to"].is_string() ? list[i]["to"].get<std::string>() : "",
                                listAt / i / "to"});
            name(list[i]["to"], listAt / i / "to");
        }
    };
    // Walks the object in the same order as the first pass, so index stays in step with the states
    // created there.
    size_t index = first;
    for (auto it = states.begin(); it != states.end(); ++it, ++index) {
        if (const Json* t = member(it.value(), "transitions")) {
            attach(layer.states[index], *t, statesAt / it.key() / "transitions");
        }
    }
    if (any) {
        // Index 1 is where the any state was placed; its transitions are queued together with the
        // others.
        attach(layer.states[1], *any, at / "any");
    }
    // The entry state leads to the named first state, or to the first state listed.
    std::string firstState = states.begin().key();
    Where entryAt = statesAt;
    // A written "entry" replaces the default and moves the error path to itself, so a misspelt
    // name is reported where it was written.
    if (const Json* e = member(json, "entry")) {
        firstState = name(*e, at / "entry");
        entryAt = at / "entry";
    }
    Transition toFirst;
    // The entry state gets one transition that keeps its default settings. It is queued like the
    // rest, so its name goes through the same lookup.
    layer.states[0].transitions.push_back(toFirst);
    _pending.push_back({&layer.states[0].transitions[0], firstState, entryAt});
    // By now every transition vector has its final size, so the stored pointers are still valid. A
    // transition may also lead back to its own state.
    for (const PendingTarget& p : _pending) {
        auto it = _states.find(p.to);
        if (it == _states.end()) {
            fail(p.at, "no state named \"" + p.to + "\" in this layer");
        }
        p.transition->to = it->second;
    }
    return layer;
}

StateMachine MachineCompiler::compile(const Json& json, const Where& at) {
    expectObject(json, at, "a state machine");
    if (!json.contains("name")) {
        fail(at, "a state machine needs a \"name\"");
    }
    _machine.name = name(json["name"], at / "name");
    if (const Json* in = member(json, "inputs")) {
        inputs(*in, at / "inputs");
    }
    if (const Json* layers = member(json, "layers")) {
        // The two forms cannot be mixed: with "layers" present, "states", "entry" or "any" beside
        // it is an error.
        checkKeys(json, at, {"name", "inputs", "layers"});
        expectArray(*layers, at / "layers", "a list of layers");
        for (size_t i = 0; i < layers->size(); ++i) {
            Where layerAt = at / "layers" / i;
            expectObject((*layers)[i], layerAt, "a layer");
            checkKeys((*layers)[i], layerAt, {"name", "entry", "states", "any"});
            _machine.layers.push_back(layer((*layers)[i], layerAt));
        }
    } else {
        // One layer written straight into the machine.
        checkKeys(json, at, {"name", "inputs", "entry", "states", "any"});
        // Only the layer's own keys are copied. Passing the whole machine would make layer take
        // the machine's "name" as the name of the layer.
        Json single = Json::object();
        for (const char* key : {"entry", "states", "any"}) {
            if (json.contains(key)) {
                single[key] = json[key];
            }
        }
        // The path stays that of the machine, so errors point at keys as the author wrote them,
        // with no "layers/0" in between.
        _machine.layers.push_back(layer(single, at));
    }
    // Moving the machine out empties this object, which is why compile can be called just once on
    // it.
    return std::move(_machine);
}

} // namespace

void compileStateMachines(const Json& list, const Where& at, const NameIndex& animations,
                          Artboard* artboard) {
    expectArray(list, at, "a list of state machines");
    // Serves only to detect duplicates within this artboard; the stored indices are not read.
    NameIndex names;
    for (size_t i = 0; i < list.size(); ++i) {
        StateMachine machine = MachineCompiler(animations).compile(list[i], at / i);
        if (!names.emplace(machine.name, uint32_t(i)).second) {
            fail(at / i / "name", "duplicate state machine name \"" + machine.name + "\"");
        }
        artboard->stateMachines.push_back(std::move(machine));
    }
}

} // namespace orvo::source
