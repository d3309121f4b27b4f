/*
 * Turns a LoadError into its fixed text or its enumerator name by using the numeric value as an
 * index into one constant table. The table is checked at compile time for length and order, so the
 * lookup is a single bounds test and an array access, with no search. Both public functions go
 * through the same lookup and supply their own fallback when it finds no row. The table holds
 * string literals, so the returned pointers stay valid for the whole program and callers must not
 * free them.
 */
#include "format/load_error.hpp"

#include <cstddef>
#include <iterator>

namespace orvo::format {

namespace {

// One row of the table. The error value takes no part in the runtime lookup; it is there so that
// inOrder() can compare it with the row's position.
struct Entry {
    LoadError error;
    const char* name;
    const char* text;
};

// Builds a row from a bare enumerator, so the value and the name cannot drift apart:
// ORVO_ENTRY(truncated, "...") gives LoadError::truncated and the string "truncated". Renaming an
// enumerator therefore also changes what name() returns.
#define ORVO_ENTRY(e, text)                                                                                  \
    { LoadError::e, #e, text }

// In enumeration order; the static_assert and the lookup below keep the two lists together.
constexpr Entry kEntries[] = {
    ORVO_ENTRY(none, "no error"),
    ORVO_ENTRY(truncated, "the file ends early"),
    ORVO_ENTRY(badMagic, "not an .orvo file (bad magic)"),
    ORVO_ENTRY(unsupportedVersion, "unsupported format version"),
    ORVO_ENTRY(trailingData, "bytes follow the end chunk"),
    ORVO_ENTRY(chunkTooShort, "a chunk is shorter than its contents"),
    ORVO_ENTRY(chunkTooLong, "a chunk has bytes left after its contents"),
    ORVO_ENTRY(unexpectedChunk, "a chunk appears where it is not allowed"),
    ORVO_ENTRY(countTooLarge, "a count is larger than the bytes that remain"),
    ORVO_ENTRY(stringTooLong, "a string is longer than the bytes that remain"),
    ORVO_ENTRY(nonFiniteNumber, "a number is not finite"),
    ORVO_ENTRY(noArtboards, "the file has no artboard"),
    ORVO_ENTRY(badFrameSize, "an artboard's width or height is not positive"),
    ORVO_ENTRY(badNodeKind, "unknown node kind"),
    ORVO_ENTRY(badParent, "a node's parent is not an earlier node"),
    ORVO_ENTRY(nodeTreeTooDeep, "the node tree is nested too deeply"),
    ORVO_ENTRY(badGeometryKind, "unknown geometry kind"),
    ORVO_ENTRY(badPathVerb, "unknown path command"),
    ORVO_ENTRY(pathPointCountMismatch, "a path's points do not match its commands"),
    ORVO_ENTRY(pathMustStartWithMove, "a path does not start with a move"),
    ORVO_ENTRY(badPolygonSides, "a polygon's side count is out of range"),
    ORVO_ENTRY(badPaintKind, "unknown paint kind"),
    ORVO_ENTRY(badBlendMode, "unknown blend mode"),
    ORVO_ENTRY(tooFewGradientStops, "a gradient has fewer than two stops"),
    ORVO_ENTRY(badGradientStops, "gradient stops are unsorted or outside 0..1"),
    ORVO_ENTRY(badFillRule, "unknown fill rule"),
    ORVO_ENTRY(badStrokeCap, "unknown stroke cap"),
    ORVO_ENTRY(badStrokeJoin, "unknown stroke join"),
    ORVO_ENTRY(negativeThickness, "a stroke or outline thickness is negative"),
    ORVO_ENTRY(badTextAlign, "unknown text alignment"),
    ORVO_ENTRY(badFontSize, "a font size is not positive"),
    ORVO_ENTRY(badFontWeight, "a font weight is outside 1..1000"),
    ORVO_ENTRY(badLoopMode, "unknown loop mode"),
    ORVO_ENTRY(badDuration, "an animation's duration is not positive"),
    ORVO_ENTRY(badProperty, "unknown animated property"),
    ORVO_ENTRY(nodeIndexOutOfRange, "an animation targets a node that does not exist"),
    ORVO_ENTRY(propertyNotForNode, "an animated property does not apply to its node"),
    ORVO_ENTRY(paintIndexOutOfRange, "an animation targets a fill or stroke that does not exist"),
    ORVO_ENTRY(noKeyframes, "an animated property has no keyframe"),
    ORVO_ENTRY(keyframesUnsorted, "keyframe times are negative or not in order"),
    ORVO_ENTRY(badInterpolation, "unknown interpolation"),
    ORVO_ENTRY(badEasing, "a cubic easing's x control value is outside 0..1"),
    ORVO_ENTRY(badInputKind, "unknown input kind"),
    ORVO_ENTRY(badInputDefault, "a boolean input's default is not 0 or 1"),
    ORVO_ENTRY(badStateKind, "unknown state kind"),
    ORVO_ENTRY(noEntryState, "a layer has no entry state"),
    ORVO_ENTRY(multipleEntryStates, "a layer has more than one entry state"),
    ORVO_ENTRY(multipleAnyStates, "a layer has more than one any state"),
    ORVO_ENTRY(animationIndexOutOfRange, "a state refers to an animation that does not exist"),
    ORVO_ENTRY(inputIndexOutOfRange, "a state or condition refers to an input that does not exist"),
    ORVO_ENTRY(inputKindMismatch, "a blend or time-by-number state uses an input that is not a number"),
    ORVO_ENTRY(emptyBlendState, "a blend state has no animation"),
    ORVO_ENTRY(blendUnsorted, "blend values are not strictly increasing"),
    ORVO_ENTRY(stateIndexOutOfRange, "a transition leads to a state that does not exist"),
    ORVO_ENTRY(badTransitionTarget, "a transition leads to an entry or any state"),
    ORVO_ENTRY(badConditionOp, "a condition's comparison does not suit its input"),
    ORVO_ENTRY(badMixDuration, "a transition's mix duration is negative"),
};

#undef ORVO_ENTRY

// Enumerators count from 0, so the last value plus one is the number of rows needed.
// badMixDuration stands here for the last enumerator; one added after it has to take its place in
// this line as well as get a row.
static_assert(std::size(kEntries) == size_t(LoadError::badMixDuration) + 1, "one entry per LoadError");

// The length check alone would accept two swapped rows, which would then give each other's text.
// Here row 0 must hold none, row 1 truncated, row 2 badMagic and so on, which is what lets find()
// index directly.
constexpr bool inOrder() {
    for (size_t i = 0; i < std::size(kEntries); ++i) {
        if (size_t(kEntries[i].error) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inOrder(), "entries follow the enumeration order");

// Gives null for a value past the last row, which a cast from a raw byte can produce, since the
// enumeration does not use the whole uint8_t range. The pointer refers to static storage.
const Entry* find(LoadError error) {
    size_t index = size_t(error);
    return index < std::size(kEntries) ? &kEntries[index] : nullptr;
}

} // namespace

// The value none has a row too, so success reads "no error" and does not reach the fallback.
const char* describe(LoadError error) {
    const Entry* entry = find(error);
    return entry ? entry->text : "unknown load error";
}

// Falls back to a different string from describe(), one that matches no enumerator.
const char* name(LoadError error) {
    const Entry* entry = find(error);
    return entry ? entry->name : "unknown";
}

} // namespace orvo::format
