// Placeholder drawing functions; the renderer replaces this file.
#include "orvo_api.hpp"

namespace orvo::api {

void clear(uint64_t, uint32_t) {}
void flush() {}
Handle boundRenderer() { return 0; }
void save() {}
void restore() {}
void transform(float, float, float, float, float, float) {}
void drawPath(Handle, Handle) {}
void appendCommands(const uint8_t*, uint32_t) {}
Handle makeRenderPath() { return 0; }
Handle makeEmptyRenderPath() { return 0; }
void deleteRenderPath(Handle) {}
Handle makeRenderPaint() { return 0; }
void updatePaint(Handle, uint8_t, const uint8_t*, uint16_t) {}
void deleteRenderPaint(Handle) {}
void artboardAddToRenderPath(Handle, Handle, float, float, float, float, float, float) {}
void artboardDraw(Handle, Handle) {}
void stateMachineInstanceBatchAdvanceAndRender(const Handle*, uint64_t, float, Handle) {}

} // namespace orvo::api
