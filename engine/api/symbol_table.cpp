#include "symbol_table.hpp"

#include "orvo_api.hpp"

#include <cstring>

namespace orvo::api {

namespace {

// Function pointers travel as void*, as the symbol table of a process would give them.
template <typename F>
constexpr Symbol entry(const char* name, F* function) {
    return Symbol{name, reinterpret_cast<void*>(function)};
}

const Symbol kSymbols[] = {
    entry("clear", &clear),
    entry("flush", &flush),
    entry("boundRenderer", &boundRenderer),
    entry("save", &save),
    entry("restore", &restore),
    entry("transform", &transform),
    entry("drawPath", &drawPath),
    entry("appendCommands", &appendCommands),
    entry("makeRenderPath", &makeRenderPath),
    entry("makeEmptyRenderPath", &makeEmptyRenderPath),
    entry("deleteRenderPath", &deleteRenderPath),
    entry("makeRenderPaint", &makeRenderPaint),
    entry("updatePaint", &updatePaint),
    entry("deleteRenderPaint", &deleteRenderPaint),
    entry("loadOrvoFile", &loadOrvoFile),
    entry("deleteOrvoFile", &deleteOrvoFile),
    entry("orvoFileArtboardNamed", &orvoFileArtboardNamed),
    entry("orvoFileArtboardDefault", &orvoFileArtboardDefault),
    entry("orvoArtboardStateMachineDefault", &orvoArtboardStateMachineDefault),
    entry("artboardAnimationNamed", &artboardAnimationNamed),
    entry("artboardComponentNamed", &artboardComponentNamed),
    entry("artboardSetText", &artboardSetText),
    entry("artboardBounds", &artboardBounds),
    entry("artboardSetFrameOrigin", &artboardSetFrameOrigin),
    entry("artboardSetRenderTransform", &artboardSetRenderTransform),
    entry("artboardAddToRenderPath", &artboardAddToRenderPath),
    entry("artboardDraw", &artboardDraw),
    entry("deleteArtboardInstance", &deleteArtboardInstance),
    entry("stateMachineInstanceAdvance", &stateMachineInstanceAdvance),
    entry("stateMachineInstanceBoolean", &stateMachineInstanceBoolean),
    entry("stateMachineInstanceNumber", &stateMachineInstanceNumber),
    entry("stateMachineInstanceTrigger", &stateMachineInstanceTrigger),
    entry("deleteStateMachineInstance", &deleteStateMachineInstance),
    entry("setBooleanValue", &setBooleanValue),
    entry("setNumberValue", &setNumberValue),
    entry("getNumberValue", &getNumberValue),
    entry("fireTrigger", &fireTrigger),
    entry("animationInstanceAdvance", &animationInstanceAdvance),
    entry("componentGetWorldTransform", &componentGetWorldTransform),
    entry("componentSetWorldTransform", &componentSetWorldTransform),
    entry("componentSetLocalFromWorld", &componentSetLocalFromWorld),
    entry("stateMachineInstanceBatchAdvance", &stateMachineInstanceBatchAdvance),
    entry("stateMachineInstanceBatchAdvanceAndRender", &stateMachineInstanceBatchAdvanceAndRender),
};

} // namespace

const Symbol* symbolTable(size_t* count) {
    if (count != nullptr) {
        *count = sizeof(kSymbols) / sizeof(kSymbols[0]);
    }
    return kSymbols;
}

void* findSymbol(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const Symbol& symbol : kSymbols) {
        if (std::strcmp(symbol.name, name) == 0) {
            return symbol.function;
        }
    }
    return nullptr;
}

} // namespace orvo::api
