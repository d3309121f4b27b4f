#pragma once

// The pause screen and the menu's quit question: art from "assets/pause.orvo", fitted into the view
// (contain, centred) over everything else. The pause screen offers "Resume" and "Quit to menu" and
// lists the controls; the keyboard and pad move its selection, a click picks a button. Without its
// file (missing or damaged, named on stderr) the game still pauses and asks; it only draws nothing.

#include "math/vec2d.hpp"
#include "orvo_kestro.hpp"
#include "toolkit/asset_bundle.hpp"
#include "toolkit/geometry.hpp"

#include <memory>
#include <optional>
#include <string>

namespace wendo {

class PauseScreen {
public:
    static constexpr const char* asset = "assets/pause.orvo";
    // A button's half width and height around its group's origin, in the art's units.
    static constexpr Vec2D buttonHalfSize{180.0, 38.0};

    enum class Item { resume, quitToMenu };

    PauseScreen();
    ~PauseScreen();
    PauseScreen(const PauseScreen&) = delete;
    PauseScreen& operator=(const PauseScreen&) = delete;

    // Requests the art from the application's asset bundle (once the menu stands: a game without its
    // menu never pauses).
    void load();
    bool loaded() const { return _pause != nullptr; }

    void select(Item item);
    Item selected() const { return _selected; }
    // Plays the quit question's entrance again, for its next showing.
    void restartQuitPrompt();

    // `size` in device pixels; the machines advance by `seconds`.
    void drawPause(kestro::Renderer& renderer, toolkit::Size size, double seconds);
    void drawQuitPrompt(kestro::Renderer& renderer, toolkit::Size size, double seconds);

    // The button under `point` (device pixels) in a view of `size`, if any.
    std::optional<Item> itemAt(const Vec2D& point, toolkit::Size size) const;

private:
    void _receive(const toolkit::AssetResult& result);
    std::string _take();
    void _release();
    static void _drawFitted(kestro::Renderer& renderer, toolkit::Size size, kestro::Artboard& artboard);

    Item _selected = Item::resume;
    // File first, machines last: destruction releases machines, then artboards, then the file.
    std::unique_ptr<kestro::File> _file;
    std::unique_ptr<kestro::Artboard> _pause;
    std::unique_ptr<kestro::Artboard> _quitPrompt;
    std::unique_ptr<kestro::StateMachine> _pauseMachine;
    std::unique_ptr<kestro::StateMachine> _quitMachine;
    std::unique_ptr<kestro::NumberInput> _selectedInput;
    std::unique_ptr<kestro::Component> _resumeButton;
    std::unique_ptr<kestro::Component> _quitButton;
    // An asset reply that arrives after the screen is gone finds this expired.
    std::shared_ptr<PauseScreen*> _self;
};

} // namespace wendo
