#pragma once

// The engine's named functions: the only surface the game reaches, through the name -> function
// table of symbol_table.hpp. Every handle argument is validated (api/handles.hpp): a null, stale,
// foreign or released handle is ignored (and reported once on stderr), never dereferenced.
//
// Matrices travel as six floats in the order xx, xy, yx, yy, tx, ty. Colours are 0xAARRGGBB.
// Text arguments are zero-terminated UTF-8 owned by the caller.

#include <cstdint>

namespace orvo::api {

using Handle = uint64_t; // 0 means none

// Frame target and renderer.
void clear(uint64_t textureId, uint32_t color);
void flush();
Handle boundRenderer();
void save();
void restore();
void transform(float xx, float xy, float yx, float yy, float tx, float ty);
void drawPath(Handle path, Handle paint);

// Paths: `count` commands packed in `buffer` (at most 1024 bytes are read).
void appendCommands(const uint8_t* buffer, uint32_t count);
Handle makeRenderPath();
Handle makeEmptyRenderPath();
void deleteRenderPath(Handle path);

// Paints: `dirty` lists the fields packed in `buffer`; `reserved` is always 0.
Handle makeRenderPaint();
void updatePaint(Handle paint, uint8_t dirty, const uint8_t* buffer, uint16_t reserved);
void deleteRenderPaint(Handle paint);

// Files and instances.
Handle loadOrvoFile(const uint8_t* bytes, uint64_t length);
void deleteOrvoFile(Handle file);
Handle orvoFileArtboardNamed(Handle file, const char* name);
Handle orvoFileArtboardDefault(Handle file);
Handle orvoArtboardStateMachineDefault(Handle artboard);
Handle artboardAnimationNamed(Handle artboard, const char* name);
Handle artboardComponentNamed(Handle artboard, const char* name);

// Lookups give a new handle on every call. Animation and component handles are parts of their
// artboard instance, input handles of their state machine instance: releasing the owner releases
// them. A state machine instance keeps its artboard instance alive if that is released first.

// True when a text run of that name exists (its text then persists for this instance).
bool artboardSetText(Handle artboard, const char* name, const char* text);
// min x, min y, max x, max y in drawing space; a bad handle writes an empty box at (0, 0).
void artboardBounds(Handle artboard, float* out4);
// True when the flag changed, false when it already had that value (or the handle is bad).
bool artboardSetFrameOrigin(Handle artboard, bool frameOrigin);
void artboardSetRenderTransform(Handle artboard, float xx, float xy, float yx, float yy, float tx, float ty);
void artboardAddToRenderPath(Handle artboard, Handle path, float xx, float xy, float yx, float yy, float tx,
                             float ty);
void artboardDraw(Handle artboard, Handle renderer);
void deleteArtboardInstance(Handle artboard);

void stateMachineInstanceAdvance(Handle machine, float seconds);
Handle stateMachineInstanceBoolean(Handle machine, const char* name);
Handle stateMachineInstanceNumber(Handle machine, const char* name);
Handle stateMachineInstanceTrigger(Handle machine, const char* name);
void deleteStateMachineInstance(Handle machine);

void setBooleanValue(Handle input, bool value);
void setNumberValue(Handle input, float value);
float getNumberValue(Handle input);
void fireTrigger(Handle input);
void animationInstanceAdvance(Handle animation, float seconds);

// Component matrices are in the artboard's drawing space; a bad handle reads as the identity.
// SetWorldTransform pins the world transform; SetLocalFromWorld sets the local transform to
// inverse(parent world) x m, so the node keeps following its parent. Either lasts until an advance
// in which an animation writes the node's x, y, rotation or scale (or the next set call).
void componentGetWorldTransform(Handle component, float* out6);
void componentSetWorldTransform(Handle component, float xx, float xy, float yx, float yy, float tx, float ty);
void componentSetLocalFromWorld(Handle component, float xx, float xy, float yx, float yy, float tx, float ty);

void stateMachineInstanceBatchAdvance(const Handle* machines, uint64_t count, float seconds);
void stateMachineInstanceBatchAdvanceAndRender(const Handle* machines, uint64_t count, float seconds,
                                               Handle renderer);

} // namespace orvo::api
