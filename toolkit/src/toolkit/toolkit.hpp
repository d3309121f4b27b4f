#pragma once

// Wendo's UI toolkit: the least that the game needs from a UI framework.
//
// Include paths: link `wendo_toolkit` (core + headless backend) or also `wendo_toolkit_sdl` (SDL
// window) and include "toolkit/<name>.hpp"; this header pulls in the whole core.
//
// Pieces:
//   Binding (binding.hpp)            the per-process hub a backend owns; toolkit::binding() reaches it.
//   TaskQueue                        UI-thread work; async results arrive through it, never inline.
//   FrameScheduler                   one-shot frame callbacks (scheduleFrameCallback -> id).
//   Clock, Stopwatch                 monotonic ticks; setClock() swaps the clock process-wide.
//   Value, StandardCodec             the method channel's values and their wire format.
//   MethodChannel, HostMessenger     named channels: app side invokes, host side registers handlers.
//   registerTextureChannel           host side of "createTexture"/"removeTexture" over textures::registry().
//   AssetBundle                      bytes by asset name, read off the UI thread.
//   Widget, StatelessWidget, StatefulWidget/State, RenderObjectWidget
//                                    immutable descriptions; a rebuild updates existing state and render
//                                    objects through State::didUpdateWidget / updateRenderObject.
//   RenderBox, LeafRenderBox         layout (constraints -> size), paint (layers), attach/detach/dispose,
//                                    markNeedsLayout/markNeedsPaint; PaintingContext::addTextureLayer.
//   Application, Page, Listener      the shell (title, theme, locales, home), a full-window page and an
//                                    opaque pointer listener (down / move while down / up).
//   ChangeNotifier                   listenables with listener ids.
//   KeyEvent, GamepadEvent, FocusEvent
//                                    keyboard, controller and window focus; Binding hands them to the
//                                    one DeviceInputListener.
//
// Backends: toolkit::headless::HeadlessApp (virtual clock, scripted pointers, PNG capture, frame
// timings) and toolkit::sdl::SdlApp (a real window). A program builds its widget tree and hands it over:
//
//   toolkit::sdl::SdlApp app;                       // or toolkit::headless::HeadlessApp app(config);
//   toolkit::registerTextureChannel(app.binding().messenger());
//   return app.run(std::make_shared<MyApp>());      // headless: app.attach(root); app.runFrames(n);

#include "toolkit/application.hpp"
#include "toolkit/asset_bundle.hpp"
#include "toolkit/binding.hpp"
#include "toolkit/clock.hpp"
#include "toolkit/codec.hpp"
#include "toolkit/device_input.hpp"
#include "toolkit/frame_scheduler.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/layer.hpp"
#include "toolkit/listenable.hpp"
#include "toolkit/listener.hpp"
#include "toolkit/method_channel.hpp"
#include "toolkit/page.hpp"
#include "toolkit/pointer_event.hpp"
#include "toolkit/render_object.hpp"
#include "toolkit/stopwatch.hpp"
#include "toolkit/task_queue.hpp"
#include "toolkit/texture_channel.hpp"
#include "toolkit/value.hpp"
#include "toolkit/widget.hpp"
