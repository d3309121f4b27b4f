#pragma once

// The game's bindings to the engine and the texture-backed view:
//   Kestro, RenderTexture, RenderTexturePainter      the frame target and its view (kestro_native)
//   Renderer, RenderPath, RenderPaint, Fit, Alignment the frame's drawing surface (orvo_renderer)
//   File, Artboard, StateMachine, Animation, Component, BooleanInput, NumberInput, TriggerInput
//                                                     animation handles (orvo), with their native
//                                                     implementations, decodeFFIOrvoFile and the batch
//                                                     functions (orvo_ffi)
//   native::installSymbolTable                        wires the engine's named functions (native_library)

#include "src/kestro_native.hpp"
#include "src/native_library.hpp"
#include "src/orvo.hpp"
#include "src/orvo_ffi.hpp"
#include "src/orvo_ffi_reference.hpp"
#include "src/orvo_renderer.hpp"
#include "src/orvo_renderer_ffi.hpp"
