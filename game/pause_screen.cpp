/*
 * Loads the pause artwork asynchronously, then draws its two artboards or maps a pointer position
 * to a button. load() gives the asset bundle a callback, _receive() decodes the file, and _take()
 * gathers the parts all or nothing. After a load, a non-null artboard pointer therefore means its
 * machine and the button groups are there too, and the draw and hit-test methods rest on that one
 * check.
 */
#include "pause_screen.hpp"

#include "asset_diagnosis.hpp"
#include "game_events.hpp"
#include "toolkit/binding.hpp"

#include <cassert>
#include <cmath>

namespace wendo {

// The shared cell holds a plain pointer to this object and does not keep it alive. Copying is
// deleted, which also rules out moves, so the stored address stays right.
PauseScreen::PauseScreen() : _self(std::make_shared<PauseScreen*>(this)) {}

void PauseScreen::load() {
    std::weak_ptr<PauseScreen*> self = _self;
    toolkit::rootBundle().load(asset, [self](toolkit::AssetResult result) {
        if (auto screen = self.lock()) {
            (*screen)->_receive(result);
        }
    });
}

PauseScreen::~PauseScreen() = default;

void PauseScreen::_receive(const toolkit::AssetResult& result) {
    if (!result.ok()) {
        printAssetProblem(asset, "cannot be read (" + result.error() + ")");
        return;
    }
    _file = kestro::decodeFFIOrvoFile(*result);
    if (!_file) {
        printAssetProblem(asset, unloadableReason(*result));
        return;
    }
    if (std::string missing = _take(); !missing.empty()) {
        printAssetProblem(asset, missing);
        // Parts found before the failure are dropped too, so loaded() is false and the draw
        // methods return early.
        _release();
        return;
    }
    // Passes on a choice made before the art arrived, which select() could then only store.
    select(_selected);
}

// Returns an empty string on success, otherwise the text of the problem. Each stage is checked
// before the next one dereferences it. A failure can leave some members filled, so the caller must
// then call _release().
std::string PauseScreen::_take() {
    _pause = _file->artboard("Pause");
    _quitPrompt = _file->artboard("QuitPrompt");
    if (!_pause || !_quitPrompt) {
        return "no artboard \"Pause\" or \"QuitPrompt\"";
    }
    _pauseMachine = _pause->defaultStateMachine();
    _quitMachine = _quitPrompt->defaultStateMachine();
    if (!_pauseMachine || !_quitMachine) {
        return "artboard \"Pause\" or \"QuitPrompt\" has no default state machine";
    }
    _selectedInput = _pauseMachine->number("selected");
    _resumeButton = _pause->component("resume");
    _quitButton = _pause->component("quitToMenu");
    if (!_selectedInput || !_resumeButton || !_quitButton) {
        return "artboard \"Pause\" lacks the number input \"selected\" or the groups \"resume\" and "
               "\"quitToMenu\"";
    }
    return {};
}

// Machines before artboards before the file; parts go with their owners.
void PauseScreen::_release() {
    _selectedInput.reset();
    _resumeButton.reset();
    _quitButton.reset();
    for (auto* machine : {&_pauseMachine, &_quitMachine}) {
        // _take() may have stopped before the machines were looked up, so either can be null here.
        if (*machine) {
            (*machine)->dispose();
            machine->reset();
        }
    }
    for (auto* artboard : {&_pause, &_quitPrompt}) {
        if (*artboard) {
            (*artboard)->dispose();
            artboard->reset();
        }
    }
    if (_file) {
        _file->dispose();
        _file.reset();
    }
}

void PauseScreen::select(Item item) {
    _selected = item;
    if (_selectedInput) {
        // A further Item would need its own number here, since everything but resume is sent as 1.
        _selectedInput->setValue(item == Item::resume ? 0.0 : 1.0);
    }
}

void PauseScreen::restartQuitPrompt() {
    if (_quitMachine) {
        _quitMachine->reset();
    }
}

void PauseScreen::_drawFitted(kestro::Renderer& renderer, toolkit::Size size, kestro::Artboard& artboard) {
    // Saving and restoring keeps the fitting transform away from whatever is drawn next.
    renderer.save();
    renderer.align(kestro::Fit::contain, kestro::Alignment{0.0, 0.0},
                   AABB::fromValues(0.0, 0.0, size.width, size.height), artboard.bounds());
    artboard.draw(renderer);
    renderer.restore();
}

void PauseScreen::drawPause(kestro::Renderer& renderer, toolkit::Size size, double seconds) {
    if (!_pause) {
        return;
    }
    // The machine is advanced only here, so its animation stands still while the pause screen is
    // not drawn.
    _pauseMachine->advance(seconds);
    _drawFitted(renderer, size, *_pause);
}

void PauseScreen::drawQuitPrompt(kestro::Renderer& renderer, toolkit::Size size, double seconds) {
    if (!_quitPrompt) {
        return;
    }
    _quitMachine->advance(seconds);
    _drawFitted(renderer, size, *_quitPrompt);
}

std::optional<PauseScreen::Item> PauseScreen::itemAt(const Vec2D& point, toolkit::Size size) const {
    assert(std::isfinite(point.x) && std::isfinite(point.y) && "itemAt: the point must be finite");
    if (!_pause) {
        return std::nullopt;
    }
    // This must use the same fit, alignment and frame as _drawFitted(), or clicks would miss the
    // buttons as drawn.
    const Mat2D fitted = kestro::Renderer::computeAlignment(
        kestro::Fit::contain, kestro::Alignment{0.0, 0.0},
        AABB::fromValues(0.0, 0.0, size.width, size.height), _pause->bounds());
    Mat2D inverse;
    if (!Mat2D::invert(inverse, fitted)) {
        return std::nullopt;
    }
    const Vec2D local = inverse * point;
    for (const auto& [item, button] :
         {std::pair{Item::resume, _resumeButton.get()}, std::pair{Item::quitToMenu, _quitButton.get()}}) {
        const Mat2D world = button->worldTransform();
        // Elements 4 and 5 are the translation, so the box is centred on the group's origin and
        // ignores its rotation and scale. An origin at (400, 300) accepts x from 220 to 580 and y
        // from 262 to 338, edges included.
        if (std::abs(local.x - world[4]) <= buttonHalfSize.x &&
            std::abs(local.y - world[5]) <= buttonHalfSize.y) {
            return item;
        }
    }
    return std::nullopt;
}

} // namespace wendo
