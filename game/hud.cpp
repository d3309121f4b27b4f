/*
 * Picks and draws the level's kill counter and at most one sign per frame. make() takes ownership
 * of the file and fills four boards or gives up; each draw() then maps the status to a sign with
 * signFor(), the sign to a board with boardFor(), and places it at an anchor computed from the
 * view. counterBox() and signBox() use the same anchors, so they must change together with the
 * drawing. After dispose(), draw() returns at once, while the box queries assert.
 */
#include "hud.hpp"

#include <cassert>
#include <string>

namespace wendo {

// The order of the tests is the priority: with both dead and reachedEnd set, the result is none
// until canContinue, then pressToContinue, never victory.
Hud::Sign Hud::signFor(const Status& status) {
    if (!status.started) {
        return Sign::none;
    }
    if (status.dead) {
        return status.canContinue ? Sign::pressToContinue : Sign::none;
    }
    if (status.reachedEnd) {
        return Sign::victory;
    }
    return status.armed ? Sign::none : Sign::gunHint;
}

std::string Hud::victoryLine(int kills) {
    return "You made it! " + std::to_string(kills) + (kills == 1 ? " zombie down" : " zombies down");
}

bool Hud::take(kestro::File& file, const char* name, const char* animation, Board& board,
               std::string& reason) {
    board.artboard = file.artboard(name);
    if (!board.artboard) {
        reason = std::string("no artboard \"") + name + "\"";
        return false;
    }
    // placed() and drawAt() both rely on this, treating the artboard's origin as the anchor point.
    board.artboard->setFrameOrigin(false);
    if (animation != nullptr) {
        // The result is not checked: a board with a null animation still counts as taken, and
        // drawAt() draws it without advancing.
        board.animation = board.artboard->animationNamed(animation);
    }
    return true;
}

std::unique_ptr<Hud> Hud::make(std::unique_ptr<kestro::File> file, std::string& reason) {
    assert(file && "Hud::make: no file");
    std::unique_ptr<Hud> hud(new Hud());
    hud->_file = std::move(file);
    kestro::File& f = *hud->_file;
    if (!take(f, "GunHint", "pulse", hud->_gunHint, reason) ||
        !take(f, "Victory", "pop", hud->_victory, reason) ||
        !take(f, "Continue", "pulse", hud->_continue, reason) ||
        !take(f, "Kills", nullptr, hud->_kills, reason)) {
        // The chain stops at the first failure, so `reason` names that artboard; the boards taken
        // before it are released here.
        hud->dispose();
        return nullptr;
    }
    return hud;
}

Hud::~Hud() {
    dispose();
}

void Hud::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    // Each animation goes before its artboard, and the file they came from goes last.
    for (Board* board : {&_gunHint, &_victory, &_continue, &_kills}) {
        board->animation.reset();
        if (board->artboard) {
            board->artboard->dispose();
            board->artboard.reset();
        }
    }
    if (_file) {
        _file->dispose();
        _file.reset();
    }
}

Vec2D Hud::counterAnchor(const LevelView& view) {
    return Vec2D(view.size.width - cornerMargin, cornerMargin);
}

Vec2D Hud::signAnchor(const LevelView& view) {
    return Vec2D(view.size.width / 2.0, view.size.height - bottomMargin);
}

// All returns must deduce one pointer type, hence the cast of nullptr. With a deduced return type,
// the definition must also stay above its callers.
template <typename Self>
auto* Hud::boardFor(Self& self, Sign sign) {
    switch (sign) {
    case Sign::gunHint:
        return &self._gunHint;
    case Sign::victory:
        return &self._victory;
    case Sign::pressToContinue:
        return &self._continue;
    case Sign::none:
        break;
    }
    return static_cast<decltype(&self._gunHint)>(nullptr);
}

namespace {

// An artboard's box (origin-relative, frameOrigin off) placed at `at` in virtual pixels, in device
// pixels.
AABB placed(const kestro::Artboard& artboard, const Vec2D& at, double scale) {
    // With scale 2, at.x 776 and local[0] -100, the left edge is (776 - 100) * 2 = 1352.
    const AABB local = artboard.bounds();
    return AABB::fromValues((at.x + local[0]) * scale, (at.y + local[1]) * scale, (at.x + local[2]) * scale,
                            (at.y + local[3]) * scale);
}

} // namespace

AABB Hud::counterBox(const LevelView& view) const {
    assert(!_disposed && "counterBox: the HUD is disposed");
    return placed(*_kills.artboard, counterAnchor(view), view.scale);
}

AABB Hud::signBox(const LevelView& view, Sign sign) const {
    assert(!_disposed && "signBox: the HUD is disposed");
    const Board* board = boardFor(*this, sign);
    if (board == nullptr) {
        return AABB::fromValues(0.0, 0.0, 0.0, 0.0);
    }
    return placed(*board->artboard, signAnchor(view), view.scale);
}

void Hud::drawAt(kestro::Renderer& renderer, double seconds, Board& board, const Vec2D& at) {
    if (board.animation) {
        board.animation->advance(seconds);
    }
    renderer.save();
    renderer.translate(at.x, at.y);
    board.artboard->draw(renderer);
    renderer.restore();
}

void Hud::draw(kestro::Renderer& renderer, double seconds, const LevelView& view, const Status& status) {
    if (_disposed || !status.started) {
        return;
    }
    renderer.save();
    renderer.transform(Mat2D::fromScale(view.scale, view.scale));
    if (status.kills != _shownKills) {
        _kills.artboard->setText("Kills", std::to_string(status.kills));
        _shownKills = status.kills;
    }
    drawAt(renderer, seconds, _kills, counterAnchor(view));

    const Sign sign = signFor(status);
    // The remembered count starts at -1, so a victory with 0 kills still sets its text.
    if (sign == Sign::victory && status.kills != _shownVictoryKills) {
        _victory.artboard->setText("Victory", victoryLine(status.kills));
        _shownVictoryKills = status.kills;
    }
    if (Board* board = boardFor(*this, sign)) {
        drawAt(renderer, seconds, *board, signAnchor(view));
    }
    renderer.restore();
}

} // namespace wendo
