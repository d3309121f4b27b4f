// Every error names the JSON path of the offending value; the texts are asserted exactly.

#include "orvo_source.hpp"

#include "param_name.hpp"
#include "result_text.hpp"

#include <gtest/gtest.h>

namespace orvo::source {
namespace {

// One document and the message it must produce; the five instantiations below all feed this type
// to the same test. The members own their text because many cases are joined at run time by the
// helpers, and a view would be left pointing at a destroyed temporary.
struct ErrorCase {
    // Passed to compileSource() as it stands. It need not be valid JSON: the first Document case
    // stops in the middle of an array.
    std::string source;
    // The complete text, not a fragment. Most messages start with a JSON path and a colon, but a
    // syntax error starts with its line and column, and the nesting limit and the number overflow
    // give no place at all.
    std::string error;
};

// A case is named by where its error points (the part before the first ':').
std::string errorCaseName(const ::testing::TestParamInfo<ErrorCase>& info) {
    // "/x: unknown key ..." gives "/x". Without a colon find() returns npos and substr() takes the
    // whole message, as for the nesting limit. The prefix alone is not unique
    // (/artboards/0/nodes/0/fill occurs twice in Nodes), and googletest needs distinct names
    // within an instantiation, so info is passed along with it.
    return wendo::testing::indexedName(info, info.param.error.substr(0, info.param.error.find(':')));
}

// googletest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of ErrorCase; without it a failure would show the struct as raw bytes. The
// expected message is left out because EXPECT_EQ prints it anyway.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.source;
}

// An artboard "a" (10 x 10) with the given nodes, and optionally animations and state machines.
std::string artboard(const std::string& nodes, const std::string& more = "") {
    // Both arguments are pasted in as raw JSON. nodes is the whole value, so a case can pass an
    // object where an array belongs. more follows that value directly and must bring its own
    // leading comma, as in , "animations": [...]; left empty, the artboard object closes straight
    // after the nodes.
    return R"({"artboards": [{"name": "a", "size": [10, 10], "nodes": )" + nodes + more + "}]}";
}

// The Animations messages depend on these details: g is a group, s is a rect with one fill and no
// stroke, and e is an ellipse. A second fill on s would make fillColor[1] valid, and a stroke
// would do the same for strokeThickness. The line break inside the literal is plain JSON
// whitespace.
const std::string kShapes =
    R"([{"name": "g", "children": [{"name": "s", "rect": [0, 0, 1, 1], "fill": "#000000"},
    {"name": "e", "ellipse": [0, 0, 1]}, {"name": "t", "text": "x"}]}])";

// One animation "m" over kShapes, so its paths start with /artboards/0/animations/0. keys is the
// full value of the "keys" member, braces included.
std::string animation(const std::string& keys, const std::string& extra = "") {
    // extra lands between the name and the keys, so it needs a leading comma but no trailing one:
    // , "loop": "forever" gives {"name": "m", "loop": "forever", "keys": {}} when keys is {}.
    return artboard(kShapes, R"(, "animations": [{"name": "m")" + extra + R"(, "keys": )" + keys + "}]");
}

// One state machine with an input of each kind the conditions tell apart: flag is a boolean, n a
// number and go a trigger. Everything before body is meant to be valid, so that the error comes
// from body.
std::string machine(const std::string& body) {
    // The animation "m" exists for states to refer to; a state that names another animation is an
    // error case of its own. The text already ends in a comma after the inputs, so body must hold
    // at least one member and, unlike the extra text of animation(), must not start with a comma.
    return artboard(kShapes, R"(, "animations": [{"name": "m", "keys": {"g": {"x": [[0, 1]]}}}],
        "stateMachines": [{"name": "sm", "inputs": {"flag": false, "n": 0, "go": "trigger"}, )" +
                                 body + "}]");
}

// A base artboard "a" and a second one, "b", that extends it. The members in body belong to "b",
// which is at index 1, so the paths start with /artboards/1. body follows a comma and must not be
// empty.
std::string derived(const std::string& body) {
    // box has a gradient fill and g has no fill at all: the two ways in which recolouring fill 0
    // through "fillColor" fails. The gradient has two stops because one with fewer is an error
    // itself and would hide the one under test.
    return R"({"artboards": [{"name": "a", "size": [10, 10], "nodes": [{"name": "box", "rect": [0, 0, 1, 1],
        "fill": {"linear": [0, 0, 1, 0], "stops": ["#000000", "#FFFFFF"]}}, {"name": "g"}]},
        {"name": "b", "extends": "a", )" +
           body + "}]}";
}

// Builds the long array of the Document group. The text "{}, " a million times ends in a comma, so
// the caller adds one last {} to keep the JSON valid.
std::string repeated(const std::string& text, size_t count) {
    std::string out;
    // The final size is known, 4 times 1,000,000 characters in that case, so one allocation is
    // enough.
    out.reserve(text.size() * count);
    for (size_t i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// A chain of nodes, each the only child of the one above. depth counts the nodes on the chain, the
// innermost included, so nested(1) is a single node without children.
std::string nested(int depth) {
    std::string s = R"({"name": "deep"})";
    // Builds from the inside out and wraps depth - 1 times, since the innermost node is already
    // the first level. For depth 3 the node "deep" ends up inside two unnamed parents.
    for (int i = 1; i < depth; ++i) {
        s = R"({"children": [)" + s + "]}";
    }
    // Each wrapper adds an object and an array. With the four levels around the node list, 257
    // nodes make 4 + 2 * 256 + 1 = 517 JSON levels, below the document limit of 1000, so the node
    // limit is the one that is reached.
    return artboard("[" + s + "]");
}

// The path of the deepest node that nested() builds for the same depth; the two loops must keep
// the same bounds. nestedPath(3) is /artboards/0/nodes/0/children/0/children/0, with index 0
// throughout because no node in the chain has a sibling.
std::string nestedPath(int depth) {
    std::string path = "/artboards/0/nodes/0";
    for (int i = 1; i < depth; ++i) {
        path += "/children/0";
    }
    return path;
}

// Has no state of its own; it ties TEST_P to ErrorCase. A new error case needs only another entry
// in the instantiation it fits, not another test body.
class SourceErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SourceErrorTest, NamesThePath) {
    // Equality and not a substring match, so a change to the wording, the quotes or the order of
    // listed names in a message must be repeated in the cases below.
    EXPECT_EQ(wendo::testing::errorText(compileSource(GetParam().source)), GetParam().error);
}

// Errors of the document as a whole and of an artboard's own members. In the first source the
// stray brace is the 16th character, hence column 16. A bad array element is named by its index,
// as in /origin/1, but a wrong length names the array itself. The key with control characters must
// come out on one line, with its backslash doubled. In the last case 3e38 plus 3e38 is 6e38, past
// the largest float; the sum is made after both arguments are read, at the end of the 15
// characters, hence offset 15.
INSTANTIATE_TEST_SUITE_P(
    Document, SourceErrorTest,
    ::testing::Values(
        ErrorCase{
            R"({"artboards": [})",
            "line 1, column 16: syntax error while parsing value - unexpected '}'; expected '[', '{', or a "
            "literal"},
        ErrorCase{"[]", "/: expected a source document (an object), got array"},
        ErrorCase{"{}", "/: a source document needs \"artboards\""},
        ErrorCase{R"({"artboards": [], "x": 1})", "/x: unknown key \"x\" (expected artboards)"},
        ErrorCase{R"({"artboards": []})", "/artboards: a file needs at least one artboard"},
        ErrorCase{R"({"artboards": [{"size": [1, 1]}]})", "/artboards/0: an artboard needs a \"name\""},
        ErrorCase{R"({"artboards": [{"name": "a", "size": [1, 1]}, {"name": "a", "size": [1, 1]}]})",
                  "/artboards/1/name: duplicate artboard name \"a\""},
        ErrorCase{R"({"artboards": [{"name": "a"}]})",
                  "/artboards/0: an artboard needs \"width\" and \"height\" (or \"size\": [w, h])"},
        ErrorCase{R"({"artboards": [{"name": "a", "width": 0, "height": 1}]})",
                  "/artboards/0/width: expected a number > 0"},
        ErrorCase{R"({"artboards": [{"name": "a", "size": [1]}]})",
                  "/artboards/0/size: expected an array of 2 numbers"},
        ErrorCase{R"({"artboards": [{"name": "a", "size": [1, 1], "origin": [0, "x"]}]})",
                  "/artboards/0/origin/1: expected a number, got string"},
        ErrorCase{R"({"artboards": [{"name": "a", "size": [1, 1], "width": 2}]})",
                  "/artboards/0/size: give either \"size\" or \"width\" and \"height\""},
        ErrorCase{"{\"artboards\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
                  "the document is nested more than 1000 levels deep"},
        // The outer object and 999 arrays are 1000 levels: parsed; one more is not.
        ErrorCase{"{\"artboards\": " + std::string(999, '[') + std::string(999, ']') + "}",
                  "/artboards/0: expected an artboard (an object), got array"},
        ErrorCase{"{\"artboards\": " + std::string(1000, '[') + std::string(1000, ']') + "}",
                  "the document is nested more than 1000 levels deep"},
        // Keys and values of the input are escaped: one line, nothing the terminal would act on.
        ErrorCase{
            R"({"artboards": [], "a\nb\u001b[31m\\\u009b": 1})",
            "/a\\nb\\x1b[31m\\\\\\u009b: unknown key \"a\\nb\\x1b[31m\\\\\\u009b\" (expected artboards)"},
        // A long array: the parse stays linear in its length (a quadratic one would not end in the
        // test's time).
        ErrorCase{R"({"artboards": [)" + repeated("{}, ", 1'000'000) + "{}]}",
                  "/artboards/0: an artboard needs a \"name\""},
        // Too large for a double: the JSON parser's own range error, which names no position.
        ErrorCase{R"({"artboards": [{"name": "a", "size": [1e999, 1]}]})", "number overflow parsing '1e999'"},
        // Each number fits, but the relative steps add up past float.
        ErrorCase{artboard(R"([{"path": "m3e38 0 m3e38 0", "fill": "#000000"}])"),
                  "/artboards/0/nodes/0/path: bad path data: a point out of range at offset 15"}),
    errorCaseName);

// Shapes, paints and the node tree. A lone fill is reported at /fill and a list entry at /fills/0;
// the empty nodes in the second case make both indices 1, so a path that dropped them would show.
// The keys offered for an unknown one depend on the node: a group's list ends at children, a text
// node's goes on with text and font, so a new key changes these texts. In "M10" the x is read and
// the y is missing at the end, hence offset 3. The last case is one level past the limit of 256.
INSTANTIATE_TEST_SUITE_P(
    Nodes, SourceErrorTest,
    ::testing::Values(
        ErrorCase{artboard(R"([{"rect": [0, 0, 1, 1], "fills": [{"color": "red"}]}])"),
                  "/artboards/0/nodes/0/fills/0/color: expected \"#RRGGBB\" or \"#AARRGGBB\""},
        ErrorCase{artboard(R"([{}, {"children": [{}, {"rect": [0, 0, 1, 1], "fill": "#12345"}]}])"),
                  "/artboards/0/nodes/1/children/1/fill: expected \"#RRGGBB\" or \"#AARRGGBB\""},
        ErrorCase{artboard(R"([{"rect": [0, 0, 1, 1], "fill": "#GG0000"}])"),
                  "/artboards/0/nodes/0/fill: expected \"#RRGGBB\" or \"#AARRGGBB\""},
        ErrorCase{
            artboard(R"([{"rotaton": 5}])"),
            "/artboards/0/nodes/0/rotaton: unknown key \"rotaton\" (expected name, x, y, rotation, scale, "
            "scaleX, scaleY, opacity, visible, children)"},
        ErrorCase{
            artboard(R"([{"text": "a", "fill": "#000000"}])"),
            "/artboards/0/nodes/0/fill: unknown key \"fill\" (expected name, x, y, rotation, scale, scaleX, "
            "scaleY, opacity, visible, children, text, font, weight, size, color, align, box, outline)"},
        ErrorCase{
            artboard(R"([{"rect": [0, 0, 1, 1], "ellipse": [0, 0, 1]}])"),
            "/artboards/0/nodes/0: a node has at most one of \"rect\", \"ellipse\", \"polygon\", \"path\", "
            "\"text\""},
        ErrorCase{artboard(R"([{"name": "x"}, {"name": "x"}])"),
                  "/artboards/0/nodes/1/name: duplicate node name \"x\""},
        ErrorCase{artboard(R"([{"name": ""}])"), "/artboards/0/nodes/0/name: expected a non-empty name"},
        ErrorCase{artboard(R"([{"x": "1"}])"), "/artboards/0/nodes/0/x: expected a number, got string"},
        ErrorCase{artboard(R"([{"x": 1e300}])"), "/artboards/0/nodes/0/x: number out of range"},
        ErrorCase{artboard(R"([{"opacity": 1.5}])"),
                  "/artboards/0/nodes/0/opacity: expected an opacity in 0..1"},
        ErrorCase{artboard(R"([{"visible": 1}])"),
                  "/artboards/0/nodes/0/visible: expected true or false, got number"},
        ErrorCase{artboard(R"({"name": "x"})"),
                  "/artboards/0/nodes: expected a list of nodes (an array), got object"},
        ErrorCase{artboard(R"([{"rect": {"width": 1}}])"),
                  "/artboards/0/nodes/0/rect: a rectangle needs \"height\""},
        ErrorCase{artboard(R"([{"rect": [0, 0, -1, 1]}])"),
                  "/artboards/0/nodes/0/rect/2: expected a number >= 0"},
        ErrorCase{artboard(R"([{"rect": [0, 0, 1]}])"),
                  "/artboards/0/nodes/0/rect: expected [x, y, width, height] or [x, y, width, height, "
                  "cornerRadius]"},
        ErrorCase{artboard(R"([{"ellipse": {"r": 1, "rx": 2}}])"),
                  "/artboards/0/nodes/0/ellipse: an ellipse needs either \"r\" or both \"rx\" and \"ry\""},
        ErrorCase{artboard(R"([{"polygon": {"r": 1, "sides": 2}}])"),
                  "/artboards/0/nodes/0/polygon/sides: expected a whole number in 3..1024"},
        ErrorCase{artboard(R"([{"polygon": {"r": 1}}])"),
                  "/artboards/0/nodes/0/polygon: a polygon needs \"sides\""},
        ErrorCase{artboard(R"([{"path": "M10"}])"),
                  "/artboards/0/nodes/0/path: bad path data: expected a number at offset 3"},
        ErrorCase{artboard(R"([{"path": "M0 0", "fill": {"linear": [0, 0, 1, 0], "stops": ["#000000"]}}])"),
                  "/artboards/0/nodes/0/fill/stops: a gradient needs at least two stops"},
        ErrorCase{
            artboard(
                R"([{"path": "M0 0", "fill": {"radial": [0, 0, 1], "stops": [[0.5, "#000000"], [0.2, "#FFFFFF"]]}}])"),
            "/artboards/0/nodes/0/fill/stops/1/0: stop positions must rise from 0 to 1"},
        ErrorCase{
            artboard(
                R"([{"path": "M0 0", "fill": {"linear": [0, 0, 1, 0], "color": "#000000", "stops": []}}])"),
            "/artboards/0/nodes/0/fill/color: a gradient takes its colours from \"stops\""},
        ErrorCase{
            artboard(R"([{"path": "M0 0", "fill": {"color": "#000000", "blend": "add"}}])"),
            "/artboards/0/nodes/0/fill/blend: expected one of \"normal\", \"srcOver\", \"screen\", "
            "\"overlay\", \"darken\", \"lighten\", \"colorDodge\", \"colorBurn\", \"hardLight\", "
            "\"softLight\", \"difference\", \"exclusion\", \"multiply\", \"hue\", \"saturation\", \"color\", "
            "\"luminosity\""},
        ErrorCase{artboard(R"([{"path": "M0 0", "stroke": {"cap": "pointy"}}])"),
                  "/artboards/0/nodes/0/stroke/cap: expected one of \"butt\", \"round\", \"square\""},
        ErrorCase{artboard(R"([{"path": "M0 0", "strokes": [{"thickness": -2}]}])"),
                  "/artboards/0/nodes/0/strokes/0/thickness: expected a number >= 0"},
        ErrorCase{artboard(R"([{"path": "M0 0", "fill": {"rule": "odd"}}])"),
                  "/artboards/0/nodes/0/fill/rule: expected one of \"nonZero\", \"evenOdd\""},
        ErrorCase{artboard(R"([{"path": "M0 0", "fill": "#000000", "fills": []}])"),
                  "/artboards/0/nodes/0/fills: use either \"fill\" or \"fills\""},
        ErrorCase{artboard(R"([{"text": "a", "weight": 0}])"),
                  "/artboards/0/nodes/0/weight: expected a whole number in 1..1000"},
        ErrorCase{artboard(R"([{"text": "a", "size": 0}])"),
                  "/artboards/0/nodes/0/size: expected a number > 0"},
        ErrorCase{artboard(R"([{"text": "a", "align": "middle"}])"),
                  "/artboards/0/nodes/0/align: expected one of \"left\", \"center\", \"right\""},
        ErrorCase{artboard(R"([{"text": 5}])"), "/artboards/0/nodes/0/text: expected a string, got number"},
        ErrorCase{nested(257), nestedPath(257) + ": nodes are nested more than 256 deep"}),
    errorCaseName);

// Paths here run through the node name, the property, the keyframe's index and the position within
// it: 0 is the time, 1 the value, 2 the easing. Times 1 and then 0.5 are therefore reported at
// x/1/0, and an unknown easing at x/0/2. A keyframe that lacks a part is named as a whole, having
// no element to point at. Limits depend on the property: a frame width of 0 is refused because it
// must be above 0, while rect.width is tested with -1. The cases on a missing or duplicate name
// call artboard(), as animation() always writes one name.
INSTANTIATE_TEST_SUITE_P(
    Animations, SourceErrorTest,
    ::testing::Values(
        ErrorCase{artboard("[]", R"(, "animations": [{"keys": {}}])"),
                  "/artboards/0/animations/0: an animation needs a \"name\""},
        ErrorCase{animation(R"({"ghost": {"x": [[0, 1]]}})"),
                  "/artboards/0/animations/0/keys/ghost: no node named \"ghost\""},
        ErrorCase{
            animation(R"({"g": {"fillColor": [[0, "#000000"]]}})"),
            "/artboards/0/animations/0/keys/g/fillColor: \"fillColor\" needs a shape; node \"g\" is a group"},
        ErrorCase{
            animation(R"({"s": {"fillColor[1]": [[0, "#000000"]]}})"),
            "/artboards/0/animations/0/keys/s/fillColor[1]: node \"s\" has 1 fills, so there is no fills[1]"},
        ErrorCase{
            animation(R"({"s": {"strokeThickness": [[0, 1]]}})"),
            "/artboards/0/animations/0/keys/s/strokeThickness: node \"s\" has 0 strokes, so there is no "
            "strokes[0]"},
        ErrorCase{
            animation(R"({"e": {"rect.width": [[0, 1]]}})"),
            "/artboards/0/animations/0/keys/e/rect.width: \"rect.width\" needs a rect; node \"e\" is an "
            "ellipse"},
        ErrorCase{
            animation(R"({"s": {"textColor": [[0, "#000000"]]}})"),
            "/artboards/0/animations/0/keys/s/textColor: \"textColor\" needs a text node; node \"s\" is a "
            "rect"},
        ErrorCase{
            animation(R"({"s": {"x[1]": [[0, 1]]}})"),
            "/artboards/0/animations/0/keys/s/x[1]: only fillColor, strokeColor and strokeThickness take an "
            "index"},
        ErrorCase{
            animation(R"({"s": {"spin": [[0, 1]]}})"),
            "/artboards/0/animations/0/keys/s/spin: unknown property \"spin\" (expected x, y, rotation, "
            "scale, scaleX, scaleY, opacity, visible, fillColor[i], strokeColor[i], strokeThickness[i], "
            "textColor, rect.x/y/width/height/cornerRadius, ellipse.cx/cy/rx/ry/r, polygon.cx/cy/rx/ry/r)"},
        ErrorCase{animation(R"({"s": {"x": []}})"),
                  "/artboards/0/animations/0/keys/s/x: a property needs at least one keyframe"},
        ErrorCase{animation(R"({"s": {"x": [[1, 0], [0.5, 1]]}})"),
                  "/artboards/0/animations/0/keys/s/x/1/0: keyframe times must not decrease"},
        ErrorCase{
            animation(R"({"s": {"x": [[0, 0], [2, 1]]}})", R"(, "duration": 1)"),
            "/artboards/0/animations/0/keys/s/x/1/0: keyframe time 2 is past the animation's duration 1"},
        ErrorCase{
            animation(R"({"s": {"x": [[0, 0, "bouncy"]]}})"),
            "/artboards/0/animations/0/keys/s/x/0/2: expected an easing: \"linear\", \"hold\", \"ease\", "
            "\"easeIn\", \"easeOut\", \"easeInOut\", \"sineIn\", \"sineOut\", \"sineInOut\", \"cubicIn\", "
            "\"cubicOut\", \"cubicInOut\", \"backIn\", \"backOut\", \"backInOut\" or [x1, y1, x2, y2]"},
        ErrorCase{animation(R"({"s": {"x": [[0, 0, [1.5, 0, 0, 1]]]}})"),
                  "/artboards/0/animations/0/keys/s/x/0/2: a cubic easing's x1 and x2 must lie in 0..1"},
        ErrorCase{animation(R"({"s": {"x": [[0]]}})"),
                  "/artboards/0/animations/0/keys/s/x/0: expected [time, value] or [time, value, easing]"},
        ErrorCase{animation(R"({"s": {"x": [{"time": 0}]}})"),
                  "/artboards/0/animations/0/keys/s/x/0: a keyframe needs \"time\" and \"value\""},
        ErrorCase{animation(R"({"s": {"fillColor": [[0, 5]]}})"),
                  "/artboards/0/animations/0/keys/s/fillColor/0/1: expected \"#RRGGBB\" or \"#AARRGGBB\""},
        ErrorCase{animation(R"({"s": {"rect.width": [[0, -1]]}})"),
                  "/artboards/0/animations/0/keys/s/rect.width/0/1: expected a number >= 0"},
        ErrorCase{animation(R"({})", R"(, "loop": "forever")"),
                  "/artboards/0/animations/0/loop: expected one of \"oneShot\", \"loop\", \"pingPong\""},
        ErrorCase{animation(R"({})", R"(, "frame": {"width": [[0, 0]]})"),
                  "/artboards/0/animations/0/frame/width/0/1: expected a number > 0"},
        ErrorCase{artboard("[]", R"(, "animations": [{"name": "m"}, {"name": "m"}])"),
                  "/artboards/0/animations/1/name: duplicate animation name \"m\""}),
    errorCaseName);

// States, transitions and their conditions. Several transitions lead from "a" back to "a", so the
// target exists and the condition is the only thing wrong. A single condition is reported at
// /when, one in a list at /when/1. Each kind of input has its own rule: a boolean takes == or !=,
// a number needs a comparison, a trigger takes none. Two blend values of 0 show that equal ones
// are refused. States written directly in the machine have no layer in their path; those under
// "layers" do. The last case builds its own machine because machine() fixes the inputs.
INSTANTIATE_TEST_SUITE_P(
    StateMachines, SourceErrorTest,
    ::testing::Values(
        ErrorCase{machine(R"("states": {"a": {"animation": "nope"}})"),
                  "/artboards/0/stateMachines/0/states/a/animation: no animation named \"nope\""},
        ErrorCase{
            machine(R"("states": {"a": {"animation": "m", "transitions": [{"to": "b"}]}})"),
            "/artboards/0/stateMachines/0/states/a/transitions/0/to: no state named \"b\" in this layer"},
        ErrorCase{machine(R"("entry": "zz", "states": {"a": {"animation": "m"}})"),
                  "/artboards/0/stateMachines/0/entry: no state named \"zz\" in this layer"},
        ErrorCase{
            machine(R"("states": {"a": {"animation": "m", "transitions": [{"to": "a", "when": "ghost"}]}})"),
            "/artboards/0/stateMachines/0/states/a/transitions/0/when: no input named \"ghost\""},
        ErrorCase{
            machine(
                R"("states": {"a": {"animation": "m", "transitions": [{"to": "a", "when": "flag < 1"}]}})"),
            "/artboards/0/stateMachines/0/states/a/transitions/0/when: boolean \"flag\" compares with == or "
            "!= against true or false"},
        ErrorCase{
            machine(
                R"("states": {"a": {"animation": "m", "transitions": [{"to": "a", "when": ["flag", "n"]}]}})"),
            "/artboards/0/stateMachines/0/states/a/transitions/0/when/1: number \"n\" needs a comparison "
            "such "
            "as \"n > 0\""},
        ErrorCase{
            machine(
                R"("states": {"a": {"animation": "m", "transitions": [{"to": "a", "when": "n > big"}]}})"),
            "/artboards/0/stateMachines/0/states/a/transitions/0/when: expected a number after the "
            "comparison"},
        ErrorCase{
            machine(
                R"("states": {"a": {"animation": "m", "transitions": [{"to": "a", "when": "go == true"}]}})"),
            "/artboards/0/stateMachines/0/states/a/transitions/0/when: trigger \"go\" is a condition on its "
            "own, without a comparison"},
        ErrorCase{machine(R"("states": {"a": {"animation": "m", "transitions": [{"to": "a", "mix": -1}]}})"),
                  "/artboards/0/stateMachines/0/states/a/transitions/0/mix: expected a number >= 0"},
        ErrorCase{machine(R"("states": {"entry": {"animation": "m"}})"),
                  "/artboards/0/stateMachines/0/states/entry: \"entry\" is not a usable state name"},
        ErrorCase{machine(R"("states": {"a": {"blend": "flag", "animations": [[0, "m"]]}})"),
                  "/artboards/0/stateMachines/0/states/a/blend: input \"flag\" is not a number input"},
        ErrorCase{machine(R"("states": {"a": {"blend": "n", "animations": [[0, "m"], [0, "m"]]}})"),
                  "/artboards/0/stateMachines/0/states/a/animations/1/0: blend values must increase"},
        ErrorCase{machine(R"("states": {"a": {"timeBy": "n"}})"),
                  "/artboards/0/stateMachines/0/states/a: a time-by-number state needs \"animation\" and "
                  "\"timeBy\""},
        ErrorCase{
            machine(R"("states": {"a": {"speed": 2}})"),
            "/artboards/0/stateMachines/0/states/a: a state needs \"animation\", \"blend\", \"timeBy\" or "
            "\"type\": \"exit\""},
        ErrorCase{machine(R"("states": {})"),
                  "/artboards/0/stateMachines/0/states: a layer needs at least one state"},
        ErrorCase{machine(R"("layers": [{"name": "l"}])"),
                  "/artboards/0/stateMachines/0/layers/0: a layer needs \"states\""},
        ErrorCase{machine(R"("states": {"a": {"type": "exit"}}, "any": [{"to": "b"}])"),
                  "/artboards/0/stateMachines/0/any/0/to: no state named \"b\" in this layer"},
        ErrorCase{
            artboard("[]", R"(, "stateMachines": [{"name": "sm", "inputs": {"x": "yes"}, "states": {}}])"),
            "/artboards/0/stateMachines/0/inputs/x: expected false/true (boolean), a number (number input), "
            "\"trigger\" or {\"type\", \"default\"}"}),
    errorCaseName);

// Artboards that extend others. Some messages end by naming both artboards and some do not, and
// the cases pin which: a wrong "x", "fill" or "width" has the ending, while a wrong "strokeColor"
// or an unknown node has none. The case on g gives a group a rect and a fill in one override, and
// only the bad colour is reported. In the cycle, "a" extends "b" and "b" extends "a", and the
// error names the first of them. The last three cases write their own documents, since derived()
// always supplies a valid base.
INSTANTIATE_TEST_SUITE_P(
    Templates, SourceErrorTest,
    ::testing::Values(
        ErrorCase{derived(R"("overrides": {"ghost": {"x": 1}})"),
                  "/artboards/1/overrides/ghost: no node named \"ghost\" in the base artboard"},
        ErrorCase{
            derived(R"("overrides": {"box": {"x": "left"}})"),
            "/artboards/1/overrides/box/x: expected a number, got string (in artboard \"b\", which extends "
            "\"a\")"},
        ErrorCase{derived(R"("overrides": {"box": {"name": "crate"}})"),
                  "/artboards/1/overrides/box/name: an override cannot change a node's \"name\""},
        ErrorCase{derived(R"("overrides": {"box": {"fillColor": "#FF0000"}})"),
                  "/artboards/1/overrides/box/fillColor: fill 0 is a gradient; override its stops instead"},
        ErrorCase{
            derived(R"("overrides": {"g": {"fillColor": "#FF0000"}})"),
            "/artboards/1/overrides/g/fillColor: the node has 0 fills, so there is no fill 0 to recolour"},
        ErrorCase{derived(R"("overrides": {"box": {"strokeColor": "red"}})"),
                  "/artboards/1/overrides/box/strokeColor: expected \"#RRGGBB\" or \"#AARRGGBB\""},
        ErrorCase{
            derived(R"("overrides": {"g": {"rect": [0, 0, 1, 1], "fill": "#00"}})"),
            "/artboards/1/overrides/g/fill: expected \"#RRGGBB\" or \"#AARRGGBB\" (in artboard \"b\", which "
            "extends \"a\")"},
        ErrorCase{
            derived(R"("nodes": [])"),
            "/artboards/1/nodes: unknown key \"nodes\" (expected name, extends, overrides, width, height, "
            "size, origin, clip, animations, stateMachines, template)"},
        ErrorCase{derived(R"("width": -1)"),
                  "/artboards/1/width: expected a number > 0 (in artboard \"b\", which extends \"a\")"},
        ErrorCase{R"({"artboards": [{"name": "a", "extends": "b"}, {"name": "b", "extends": "a"}]})",
                  "/artboards/0/extends: artboards extend each other in a cycle"},
        ErrorCase{R"({"artboards": [{"name": "a", "extends": "zz"}]})",
                  "/artboards/0/extends: no artboard named \"zz\" to extend"},
        ErrorCase{R"({"artboards": [{"name": "a", "size": [1, 1], "template": true}]})",
                  "/artboards: every artboard is a template; at least one must not be"}),
    errorCaseName);

} // namespace
} // namespace orvo::source
