#include "hud.hpp"

#include <cassert>
#include <string>

namespace wendo {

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
    board.artboard->setFrameOrigin(false);
    if (animation != nullptr) {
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

void Hud::drawAt(kestro::Renderer& renderer, double seconds, Board& board, double x, double y) {
    if (board.animation) {
        board.animation->advance(seconds);
    }
    renderer.save();
    renderer.translate(x, y);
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
    drawAt(renderer, seconds, _kills, view.size.width - cornerMargin, cornerMargin);

    const double x = view.size.width / 2.0;
    const double y = view.size.height - bottomMargin;
    switch (signFor(status)) {
    case Sign::none:
        break;
    case Sign::gunHint:
        drawAt(renderer, seconds, _gunHint, x, y);
        break;
    case Sign::victory:
        if (status.kills != _shownVictoryKills) {
            _victory.artboard->setText("Victory", victoryLine(status.kills));
            _shownVictoryKills = status.kills;
        }
        drawAt(renderer, seconds, _victory, x, y);
        break;
    case Sign::pressToContinue:
        drawAt(renderer, seconds, _continue, x, y);
        break;
    }
    renderer.restore();
}

} // namespace wendo
