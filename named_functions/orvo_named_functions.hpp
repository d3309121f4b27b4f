#pragma once

// The one list of the engine's named functions: name, return type and parameters. The engine declares
// and publishes its functions from it, the bindings make their typed callers from it and the test
// fake publishes its stand-ins from it, so a name or a signature is written once.
//
// Usage: define X(name, Result, (parameters)) and expand ORVO_NAMED_FUNCTIONS(X). Expansions must see
// `Handle`, a 64-bit unsigned handle type (0 means none). This header depends on nothing, so the engine
// and the bindings may both include it without either including the other.
//
// Matrices travel as six floats in the order xx, xy, yx, yy, tx, ty. Colours are 0xAARRGGBB. Text
// arguments are zero-terminated UTF-8 owned by the caller. The engine's header (engine/api/orvo_api.hpp)
// states what each function does.

#include <cstdint>

// clang-format off
#define ORVO_NAMED_FUNCTIONS(X)                                                                            \
    /* Frame target and renderer. */                                                                       \
    X(clear, void, (uint64_t textureId, uint32_t color))                                                   \
    X(flush, void, ())                                                                                     \
    X(boundRenderer, Handle, ())                                                                           \
    X(save, void, ())                                                                                      \
    X(restore, void, ())                                                                                   \
    X(transform, void, (float xx, float xy, float yx, float yy, float tx, float ty))                       \
    X(drawPath, void, (Handle path, Handle paint))                                                         \
    /* Paths and paints. */                                                                                \
    X(appendCommands, void, (const uint8_t* buffer, uint32_t count))                                       \
    X(makeRenderPath, Handle, ())                                                                          \
    X(makeEmptyRenderPath, Handle, ())                                                                     \
    X(deleteRenderPath, void, (Handle path))                                                               \
    X(makeRenderPaint, Handle, ())                                                                         \
    X(updatePaint, void, (Handle paint, uint8_t dirty, const uint8_t* buffer, uint16_t reserved))          \
    X(deleteRenderPaint, void, (Handle paint))                                                             \
    /* Files and instances. */                                                                             \
    X(loadOrvoFile, Handle, (const uint8_t* bytes, uint64_t length))                                       \
    X(deleteOrvoFile, void, (Handle file))                                                                 \
    X(orvoFileArtboardNamed, Handle, (Handle file, const char* name))                                      \
    X(orvoFileArtboardDefault, Handle, (Handle file))                                                      \
    X(orvoArtboardStateMachineDefault, Handle, (Handle artboard))                                          \
    X(artboardAnimationNamed, Handle, (Handle artboard, const char* name))                                 \
    X(artboardComponentNamed, Handle, (Handle artboard, const char* name))                                 \
    /* Artboard instances. */                                                                              \
    X(artboardSetText, bool, (Handle artboard, const char* name, const char* text))                        \
    X(artboardBounds, void, (Handle artboard, float* out4))                                                \
    X(artboardSetFrameOrigin, bool, (Handle artboard, bool frameOrigin))                                   \
    X(artboardSetRenderTransform, void,                                                                    \
      (Handle artboard, float xx, float xy, float yx, float yy, float tx, float ty))                        \
    X(artboardAddToRenderPath, void,                                                                       \
      (Handle artboard, Handle path, float xx, float xy, float yx, float yy, float tx, float ty))           \
    X(artboardDraw, void, (Handle artboard, Handle renderer))                                              \
    X(deleteArtboardInstance, void, (Handle artboard))                                                     \
    /* State machine instances and their inputs, animation instances. */                                  \
    X(stateMachineInstanceAdvance, void, (Handle machine, float seconds))                                  \
    X(stateMachineInstanceReset, void, (Handle machine))                                                   \
    X(stateMachineInstanceBoolean, Handle, (Handle machine, const char* name))                             \
    X(stateMachineInstanceNumber, Handle, (Handle machine, const char* name))                              \
    X(stateMachineInstanceTrigger, Handle, (Handle machine, const char* name))                             \
    X(deleteStateMachineInstance, void, (Handle machine))                                                  \
    X(setBooleanValue, void, (Handle input, bool value))                                                   \
    X(setNumberValue, void, (Handle input, float value))                                                   \
    X(getNumberValue, float, (Handle input))                                                               \
    X(fireTrigger, void, (Handle input))                                                                   \
    X(animationInstanceAdvance, void, (Handle animation, float seconds))                                   \
    /* Components. */                                                                                      \
    X(componentGetWorldTransform, void, (Handle component, float* out6))                                   \
    X(componentSetWorldTransform, void,                                                                    \
      (Handle component, float xx, float xy, float yx, float yy, float tx, float ty))                      \
    X(componentSetLocalFromWorld, void,                                                                    \
      (Handle component, float xx, float xy, float yx, float yy, float tx, float ty))                      \
    /* Batches. */                                                                                         \
    X(stateMachineInstanceBatchAdvance, void, (const Handle* machines, uint64_t count, float seconds))     \
    X(stateMachineInstanceBatchAdvanceAndRender, void,                                                     \
      (const Handle* machines, uint64_t count, float seconds, Handle renderer))
// clang-format on
