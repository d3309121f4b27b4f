#pragma once

// The engine's named functions as the bindings call them. Each signature must match the engine's
// published function exactly: handles are 64-bit, matrices six floats (xx, xy, yx, yy, tx, ty),
// colours 0xAARRGGBB, texts zero-terminated UTF-8 owned by the caller.

#include "native_library.hpp"

#include <cstdint>

namespace kestro::native {

using Handle = uint64_t; // 0 means none

// Frame target and renderer.
inline NativeFunction<void(uint64_t, uint32_t)> clear{"clear"};
inline NativeFunction<void()> flush{"flush"};
inline NativeFunction<Handle()> boundRenderer{"boundRenderer"};
inline NativeFunction<void()> save{"save"};
inline NativeFunction<void()> restore{"restore"};
inline NativeFunction<void(float, float, float, float, float, float)> transform{"transform"};
inline NativeFunction<void(Handle, Handle)> drawPath{"drawPath"};

// Paths and paints.
inline NativeFunction<void(const uint8_t*, uint32_t)> appendCommands{"appendCommands"};
inline NativeFunction<Handle()> makeRenderPath{"makeRenderPath"};
inline NativeFunction<Handle()> makeEmptyRenderPath{"makeEmptyRenderPath"};
inline NativeFunction<void(Handle)> deleteRenderPath{"deleteRenderPath"};
inline NativeFunction<Handle()> makeRenderPaint{"makeRenderPaint"};
inline NativeFunction<void(Handle, uint8_t, const uint8_t*, uint16_t)> updatePaint{"updatePaint"};
inline NativeFunction<void(Handle)> deleteRenderPaint{"deleteRenderPaint"};

// Files and instances.
inline NativeFunction<Handle(const uint8_t*, uint64_t)> loadOrvoFile{"loadOrvoFile"};
inline NativeFunction<void(Handle)> deleteOrvoFile{"deleteOrvoFile"};
inline NativeFunction<Handle(Handle, const char*)> orvoFileArtboardNamed{"orvoFileArtboardNamed"};
inline NativeFunction<Handle(Handle)> orvoFileArtboardDefault{"orvoFileArtboardDefault"};
inline NativeFunction<Handle(Handle)> orvoArtboardStateMachineDefault{"orvoArtboardStateMachineDefault"};
inline NativeFunction<Handle(Handle, const char*)> artboardAnimationNamed{"artboardAnimationNamed"};
inline NativeFunction<Handle(Handle, const char*)> artboardComponentNamed{"artboardComponentNamed"};

inline NativeFunction<bool(Handle, const char*, const char*)> artboardSetText{"artboardSetText"};
inline NativeFunction<void(Handle, float*)> artboardBounds{"artboardBounds"};
inline NativeFunction<bool(Handle, bool)> artboardSetFrameOrigin{"artboardSetFrameOrigin"};
inline NativeFunction<void(Handle, float, float, float, float, float, float)> artboardSetRenderTransform{
    "artboardSetRenderTransform"};
inline NativeFunction<void(Handle, Handle, float, float, float, float, float, float)> artboardAddToRenderPath{
    "artboardAddToRenderPath"};
inline NativeFunction<void(Handle, Handle)> artboardDraw{"artboardDraw"};
inline NativeFunction<void(Handle)> deleteArtboardInstance{"deleteArtboardInstance"};

inline NativeFunction<void(Handle, float)> stateMachineInstanceAdvance{"stateMachineInstanceAdvance"};
inline NativeFunction<Handle(Handle, const char*)> stateMachineInstanceBoolean{"stateMachineInstanceBoolean"};
inline NativeFunction<Handle(Handle, const char*)> stateMachineInstanceNumber{"stateMachineInstanceNumber"};
inline NativeFunction<Handle(Handle, const char*)> stateMachineInstanceTrigger{"stateMachineInstanceTrigger"};
inline NativeFunction<void(Handle)> deleteStateMachineInstance{"deleteStateMachineInstance"};

inline NativeFunction<void(Handle, bool)> setBooleanValue{"setBooleanValue"};
inline NativeFunction<void(Handle, float)> setNumberValue{"setNumberValue"};
inline NativeFunction<float(Handle)> getNumberValue{"getNumberValue"};
inline NativeFunction<void(Handle)> fireTrigger{"fireTrigger"};
inline NativeFunction<void(Handle, float)> animationInstanceAdvance{"animationInstanceAdvance"};

inline NativeFunction<void(Handle, float*)> componentGetWorldTransform{"componentGetWorldTransform"};
inline NativeFunction<void(Handle, float, float, float, float, float, float)> componentSetWorldTransform{
    "componentSetWorldTransform"};
inline NativeFunction<void(Handle, float, float, float, float, float, float)> componentSetLocalFromWorld{
    "componentSetLocalFromWorld"};

inline NativeFunction<void(const Handle*, uint64_t, float)> stateMachineInstanceBatchAdvance{
    "stateMachineInstanceBatchAdvance"};
inline NativeFunction<void(const Handle*, uint64_t, float, Handle)> stateMachineInstanceBatchAdvanceAndRender{
    "stateMachineInstanceBatchAdvanceAndRender"};

} // namespace kestro::native
