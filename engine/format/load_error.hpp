#pragma once

// Why an .orvo file was refused. Every violation the reader finds maps to exactly one reason, so
// tests and tools can name it; `describe` gives the text printed by orvo-inspect --check.

#include <cstdint>

namespace orvo::format {

enum class LoadError : uint8_t {
    none,
    // framing
    truncated,
    badMagic,
    unsupportedVersion,
    trailingData,
    chunkTooShort,
    chunkTooLong,
    unexpectedChunk,
    countTooLarge,
    stringTooLong,
    nonFiniteNumber,
    // artboards and nodes
    noArtboards,
    badFrameSize,
    badNodeKind,
    badParent,
    nodeTreeTooDeep,
    // geometry and paint
    badGeometryKind,
    badPathVerb,
    pathPointCountMismatch,
    pathMustStartWithMove,
    badPolygonSides,
    badPaintKind,
    badBlendMode,
    tooFewGradientStops,
    badGradientStops,
    badFillRule,
    badStrokeCap,
    badStrokeJoin,
    negativeThickness,
    // text
    badTextAlign,
    badFontSize,
    badFontWeight,
    // animations
    badLoopMode,
    badDuration,
    badProperty,
    nodeIndexOutOfRange,
    propertyNotForNode,
    paintIndexOutOfRange,
    noKeyframes,
    keyframesUnsorted,
    badInterpolation,
    badEasing,
    // state machines
    badInputKind,
    badInputDefault,
    badStateKind,
    noEntryState,
    multipleEntryStates,
    multipleAnyStates,
    animationIndexOutOfRange,
    inputIndexOutOfRange,
    inputKindMismatch,
    emptyBlendState,
    blendUnsorted,
    stateIndexOutOfRange,
    badTransitionTarget,
    badConditionOp,
    badMixDuration,
};

// A short readable reason, e.g. "a chunk runs past the end of the file". Never null.
const char* describe(LoadError error);

// The enumerator's own name, e.g. "truncated"; for test output.
const char* name(LoadError error);

} // namespace orvo::format
