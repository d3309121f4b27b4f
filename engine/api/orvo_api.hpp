#pragma once

// The engine's named functions: the only surface the game reaches, through the name -> function
// table of symbol_table.hpp. Every handle argument is validated (api/handles.hpp): a null, stale,
// foreign or released handle is ignored (and reported once on stderr), never dereferenced.
//
// Matrices travel as six floats in the order xx, xy, yx, yy, tx, ty. Colours are 0xAARRGGBB.
// Text arguments are zero-terminated UTF-8 owned by the caller. The declarations come from the one
// list in orvo_named_functions.hpp; what the functions promise:
//
// - loadOrvoFile: 0 for bytes it refuses, and no line on stderr: only the caller knows which file the
//   bytes came from, so the caller reports it (the reason goes through reportRefusedFile).
// - appendCommands: `count` commands packed in `buffer` (at most 1024 bytes are read).
// - updatePaint: `dirty` lists the fields packed in `buffer`; `reserved` is always 0.
// - orvoFileArtboardNamed/Default and orvoArtboardStateMachineDefault give a new, independent
//   instance on every call; the caller releases it with the matching delete function.
// - Part lookups (artboardAnimationNamed, artboardComponentNamed, stateMachineInstanceBoolean/Number/
//   Trigger) give the same handle for the same name on the same owner instance: the first call makes
//   the part, later calls return it, so a lookup per frame or per press adds nothing. Animation and
//   component handles are parts of their artboard instance, input handles of their state machine
//   instance; there is no function to release a part alone: releasing the owner releases all its
//   parts and their handles turn stale. So a holder of a part handle may drop it without a call, and
//   two holders of one animation share its time. A state machine instance keeps its artboard instance
//   alive if that is released first (the artboard's parts are released with the artboard's handle).
// - artboardSetText: true when a text run of that name exists (its text then persists for this
//   instance).
// - artboardBounds: min x, min y, max x, max y in drawing space; a bad handle writes an empty box at
//   (0, 0).
// - artboardSetFrameOrigin: true when the flag changed, false when it already had that value (or the
//   handle is bad).
// - component*: matrices are in the artboard's drawing space; a bad handle reads as the identity.
//   SetWorldTransform pins the world transform; SetLocalFromWorld sets the local transform to
//   inverse(parent world) x m, so the node keeps following its parent. Either lasts until an advance
//   in which an animation writes the node's x, y, rotation or scale (or the next set call).

#include "orvo_named_functions.hpp"

#include <cstdint>

namespace orvo::api {

using Handle = uint64_t; // 0 means none

#define ORVO_DECLARE_NAMED_FUNCTION(name, Result, parameters) Result name parameters;
ORVO_NAMED_FUNCTIONS(ORVO_DECLARE_NAMED_FUNCTION)
#undef ORVO_DECLARE_NAMED_FUNCTION

} // namespace orvo::api
