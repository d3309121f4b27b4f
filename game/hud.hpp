#pragma once

// The level's hints and kill counter: artboards of the HUD file drawn over the level, above the
// overlay layer and below the joystick, in virtual pixels of the level's view (so they scale with
// it). One sign at a time sits at the bottom centre, where the camera never puts the hero (he stands
// at or above the middle of the view): until his first pickup, that walking over a crate gives him
// a gun; once he is past the end line, a victory line with the kill count; after his death, once a
// press returns to the menu, "Press to continue". The kill count sits in the top-right corner.

#include "level_view.hpp"
#include "math/aabb.hpp"
#include "math/vec2d.hpp"
#include "orvo_kestro.hpp"

#include <memory>
#include <string>

namespace wendo {

class Hud {
public:
    static constexpr const char* asset = "assets/hud.orvo";
    // The signs' distance from the view's edges, in virtual pixels.
    static constexpr double bottomMargin = 70.0;
    static constexpr double cornerMargin = 24.0;

    // What the signs show, read from the level every frame.
    struct Status {
        bool started = false;
        bool armed = false;
        bool dead = false;
        // A press now returns to the menu.
        bool canContinue = false;
        bool reachedEnd = false;
        int kills = 0;
    };
    enum class Sign { none, gunHint, victory, pressToContinue };

    // The sign a level in `status` shows at the bottom.
    static Sign signFor(const Status& status);
    // "You made it! N zombies down" (1 zombie).
    static std::string victoryLine(int kills);

    // Takes the HUD file and looks up its artboards; nullptr, with the file released and `reason`
    // set, when one is missing.
    static std::unique_ptr<Hud> make(std::unique_ptr<kestro::File> file, std::string& reason);
    ~Hud();
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    // Draws the frame's signs; `view` is the frame's level view (device pixels per virtual one and
    // the virtual size). Advances only the animation of what is shown.
    void draw(kestro::Renderer& renderer, double seconds, const LevelView& view, const Status& status);
    // Where the counter and a sign stand in a frame of `view`, in device pixels; an empty box for
    // Sign::none.
    AABB counterBox(const LevelView& view) const;
    AABB signBox(const LevelView& view, Sign sign) const;

    // Releases the artboards, then the file; the HUD draws nothing afterwards. Runs once.
    void dispose();

private:
    struct Board {
        std::unique_ptr<kestro::Artboard> artboard;
        std::unique_ptr<kestro::Animation> animation;
    };
    Hud() = default;
    static bool take(kestro::File& file, const char* name, const char* animation, Board& board,
                     std::string& reason);
    static void drawAt(kestro::Renderer& renderer, double seconds, Board& board, const Vec2D& at);
    static Vec2D counterAnchor(const LevelView& view);
    static Vec2D signAnchor(const LevelView& view);
    // The board of `sign` (nullptr for none), const or not as `self` is.
    template <typename Self>
    static auto* boardFor(Self& self, Sign sign);

    std::unique_ptr<kestro::File> _file;
    Board _gunHint;
    Board _victory;
    Board _continue;
    Board _kills;
    // The counts the text runs show, so that a text is laid out again only when it changes.
    int _shownKills = 0;
    int _shownVictoryKills = -1;
    bool _disposed = false;
};

} // namespace wendo
