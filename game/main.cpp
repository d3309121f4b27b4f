#include "main.hpp"

#include "asset_diagnosis.hpp"
#include "game_events.hpp"
#include "projectile.hpp"
#include "scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace wendo {

namespace {

// A level allocates tens of megabytes in many small pieces (a thousand zombies, their engine
// instances); once it is released, hand the free pages back so that an evening of levels keeps the
// process's footprint flat instead of at the allocator's high-water mark. Done when the menu is back
// rather than at the release: the renderer's caches let go of the level's last glyphs and geometry
// over the menu's first frames, and pages freed after a trim would stay resident.
void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

MenuFailureHandler& menuFailureHandler() {
    static MenuFailureHandler handler;
    return handler;
}

} // namespace

MenuFailureHandler setMenuFailureHandler(MenuFailureHandler handler) {
    std::swap(menuFailureHandler(), handler);
    return handler;
}

double WendoPainter::frameSeconds(double seconds) {
    return std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

WendoPainter::WendoPainter()
    : _overlayPaint(kestro::Renderer::makePaint()), _self(std::make_shared<WendoPainter*>(this)) {
    _overlayPaint->setColor(overlayColor);
    _overlayPaint->setStyle(kestro::PaintStyle::fill);
    _sound = std::make_unique<GameSound>(toolkit::binding().mixer(), [this] { return _levelScene.get(); });
    std::weak_ptr<WendoPainter*> self = _self;
    toolkit::rootBundle().load(introAsset, [self](toolkit::AssetResult result) {
        if (auto painter = self.lock()) {
            (*painter)->_receiveIntro(result);
        }
    });
    _pauseScreen = std::make_unique<PauseScreen>();
}

// Members release their native objects in reverse declaration order.
WendoPainter::~WendoPainter() = default;

// Without its notice the game still mutes and unmutes; the line says why nothing shows.
void WendoPainter::_receiveNotice(const toolkit::AssetResult& result) {
    std::string problem;
    if (!result.ok()) {
        problem = "cannot be read (" + result.error() + ")";
    } else if (!(_noticeFile = kestro::decodeFFIOrvoFile(*result))) {
        problem = unloadableReason(*result);
    } else {
        _mutedArtboard = _noticeFile->artboard("Muted");
        _unmutedArtboard = _noticeFile->artboard("Unmuted");
        _mutedMachine = _mutedArtboard ? _mutedArtboard->defaultStateMachine() : nullptr;
        _unmutedMachine = _unmutedArtboard ? _unmutedArtboard->defaultStateMachine() : nullptr;
        if (!_mutedMachine || !_unmutedMachine) {
            problem = "no artboards \"Muted\" and \"Unmuted\" with state machines";
        }
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", soundNoticeAsset, problem.c_str());
    }
}

void WendoPainter::_toggleSound() {
    _sound->toggleMute();
    _noticeSeconds = noticeDuration;
    // Asked for at the first press only: a run that never toggles the sound does not load it.
    if (!_noticeRequested) {
        _noticeRequested = true;
        std::weak_ptr<WendoPainter*> self = _self;
        toolkit::rootBundle().load(soundNoticeAsset, [self](toolkit::AssetResult result) {
            if (auto painter = self.lock()) {
                (*painter)->_receiveNotice(result);
            }
        });
        return;
    }
    if (kestro::StateMachine* machine = _sound->muted() ? _mutedMachine.get() : _unmutedMachine.get()) {
        machine->reset();
    }
}

void WendoPainter::_drawNotice(kestro::Renderer& renderer, toolkit::Size size, double seconds) {
    if (_noticeSeconds <= 0.0) {
        return;
    }
    _noticeSeconds = std::max(0.0, _noticeSeconds - seconds);
    kestro::Artboard* artboard = _sound->muted() ? _mutedArtboard.get() : _unmutedArtboard.get();
    kestro::StateMachine* machine = _sound->muted() ? _mutedMachine.get() : _unmutedMachine.get();
    if (artboard == nullptr || machine == nullptr) {
        return;
    }
    machine->advance(seconds);
    const AABB frame = AABB::fromValues(0.0, 0.0, size.width, size.height);
    renderer.save();
    renderer.align(kestro::Fit::none, kestro::Alignment{0.0, -0.9}, frame, artboard->bounds());
    artboard->draw(renderer);
    renderer.restore();
}

SoundScene WendoPainter::_soundScene() const {
    if (_gameState == WendoGameState::scene && _levelScene) {
        return SoundScene::level;
    }
    return _introFile ? SoundScene::menu : SoundScene::silent;
}

void WendoPainter::_receiveIntro(const toolkit::AssetResult& result) {
    if (!result.ok()) {
        _failIntro("cannot be read (" + result.error() + ")");
        return;
    }
    _introFile = kestro::decodeFFIOrvoFile(*result);
    if (!_introFile) {
        _failIntro(unloadableReason(*result));
        return;
    }
    if (std::string missing = _takeMenu(); !missing.empty()) {
        _failIntro(missing);
        return;
    }
    _pauseScreen->load();
    _fade = WendoFade::fadeIn;
}

std::string WendoPainter::_takeMenu() {
    _screenArtboard = _introFile->artboard("Screen");
    if (!_screenArtboard) {
        return "no artboard \"Screen\"";
    }
    _screenMachine = _screenArtboard->defaultStateMachine();
    if (!_screenMachine) {
        return "artboard \"Screen\" has no default state machine";
    }
    _buttonArtboard = _introFile->artboard("button");
    if (!_buttonArtboard) {
        return "no artboard \"button\"";
    }
    _buttonMachine = _buttonArtboard->defaultStateMachine();
    if (!_buttonMachine) {
        return "artboard \"button\" has no default state machine";
    }
    if (!_buttonMachine->trigger("Pressed")) {
        return "no trigger input \"Pressed\" in \"button\"";
    }
    return {};
}

// Releases whatever the menu obtained, machines before artboards before the file. Without a handler
// the game still starts a level on a press; the line tells a broken install why the window stays black.
void WendoPainter::_failIntro(const std::string& reason) {
    for (auto* machine : {&_buttonMachine, &_screenMachine}) {
        if (*machine) {
            (*machine)->dispose();
            machine->reset();
        }
    }
    for (auto* artboard : {&_buttonArtboard, &_screenArtboard}) {
        if (*artboard) {
            (*artboard)->dispose();
            artboard->reset();
        }
    }
    if (_introFile) {
        _introFile->dispose();
        _introFile.reset();
    }
    printAssetProblem(introAsset, reason);
    const std::string line = std::string(introAsset) + ": " + reason;
    if (const MenuFailureHandler& handler = menuFailureHandler()) {
        handler(line);
    }
}

bool WendoPainter::paint(toolkit::Size size, double frameTime) {
    const double frame = frameSeconds(frameTime);
    // Paused, the game's time stands still; the pause screen itself still moves.
    const double seconds = _paused ? 0.0 : frame;
    _viewSize = size;
    if (!_paused) {
        _advanceFade(seconds);
    }
    _sound->frame(seconds, _soundScene(), _opacity);
    kestro::FFIOrvoRenderer renderer = kestro::Renderer::make();
    if (_gameState == WendoGameState::mainMenu) {
        _drawMenu(renderer, size, seconds);
    } else if (_levelScene) {
        if (_paused) {
            _levelScene->drawStill(renderer, size);
        } else {
            _levelScene->draw(renderer, seconds, size);
        }
    }
    _drawOverlay(renderer, size);
    if (_paused) {
        _pauseScreen->drawPause(renderer, size, frame);
    } else if (_quitPrompt) {
        _pauseScreen->drawQuitPrompt(renderer, size, frame);
    }
    _drawNotice(renderer, size, frame);
    return true;
}

void WendoPainter::_advanceFade(double seconds) {
    switch (_fade) {
    case WendoFade::fadeIn:
        _opacity -= seconds * fadeRate;
        if (_opacity <= 0.0) {
            _opacity = 0.0;
            _fade = WendoFade::complete;
            _fadeInComplete();
        }
        break;
    case WendoFade::fadeOut:
        _opacity += seconds * fadeRate;
        if (_opacity >= 1.0) {
            _opacity = 1.0;
            _fade = WendoFade::complete;
            _fadeOutComplete();
        }
        break;
    case WendoFade::complete:
        if (_gameState == WendoGameState::mainMenu && _startRequested) {
            _fade = WendoFade::fadeOut;
            _startRequested = false;
            emitGameEvent(GameEventKind::fade);
        } else if (_gameState == WendoGameState::scene && _levelScene && _levelScene->isOver()) {
            _fade = WendoFade::fadeOut;
            emitGameEvent(GameEventKind::over);
            emitGameEvent(GameEventKind::fade);
        }
        break;
    }
}

void WendoPainter::_fadeInComplete() {
    if (_gameState == WendoGameState::scene) {
        if (_levelScene) {
            _levelScene->start();
            // Keys or a stick held through the fade-in steer from the first started frame.
            _levelScene->steer(_controls.pull());
        }
        return;
    }
    returnFreedMemory();
    GameEvent event;
    event.kind = GameEventKind::menu;
    emitGameEvent(event);
}

void WendoPainter::_fadeOutComplete() {
    if (_gameState == WendoGameState::mainMenu) {
        _loading = true;
        std::weak_ptr<WendoPainter*> self = _self;
        Scene::load(
            [self](std::unique_ptr<Scene> scene) {
                if (auto painter = self.lock()) {
                    (*painter)->_receiveLevel(std::move(scene));
                }
            },
            [self](const std::string& asset, const std::string& reason) {
                if (auto painter = self.lock()) {
                    (*painter)->_showLevelFailure(asset, reason);
                }
            });
        return;
    }
    if (_levelScene) {
        _levelScene->dispose();
    }
    _levelScene.reset();
    _gameState = WendoGameState::mainMenu;
    _fade = WendoFade::fadeIn;
}

// A load that yields nothing fades back into the menu instead of into an empty level with no way out.
void WendoPainter::_receiveLevel(std::unique_ptr<Scene> scene) {
    _loading = false;
    if (scene) {
        _levelScene = std::move(scene);
        _gameState = WendoGameState::scene;
    }
    _fade = WendoFade::fadeIn;
    // A level that arrives while nobody is looking waits for the player.
    if (_unfocused && _levelScene) {
        setPaused(true, "focus");
    }
}

// The window shows what the headless run prints: the player learns why START led back to the menu.
void WendoPainter::_showLevelFailure(const std::string& asset, const std::string& reason) {
    _levelFailure = asset + ": " + reason;
    if (!_noticeArtboard && _introFile) {
        _noticeArtboard = _introFile->artboard("Notice");
    }
    if (_noticeArtboard) {
        _noticeArtboard->setText("Notice", asset + " cannot be used");
    }
}

void WendoPainter::_drawMenu(kestro::Renderer& renderer, toolkit::Size size, double seconds) {
    if (_screenMachine) {
        _screenMachine->advance(seconds);
    }
    if (_buttonMachine) {
        _buttonMachine->advance(seconds);
    }
    if (!_screenArtboard) {
        return;
    }
    const AABB frame = AABB::fromValues(0.0, 0.0, size.width, size.height);
    renderer.save();
    renderer.align(kestro::Fit::cover, kestro::Alignment{0.0, 0.0}, frame, _screenArtboard->bounds());
    _screenArtboard->draw(renderer);
    renderer.restore();
    if (_buttonArtboard) {
        renderer.save();
        renderer.align(kestro::Fit::none, kestro::Alignment{0.0, 0.75}, frame, _buttonArtboard->bounds());
        _buttonArtboard->draw(renderer);
        renderer.restore();
    }
    if (_noticeArtboard && !_levelFailure.empty()) {
        // A band across the top, over the sky and above the title.
        const AABB band =
            AABB::fromValues(size.width * 0.03, size.height * 0.02, size.width * 0.97, size.height * 0.16);
        renderer.save();
        renderer.align(kestro::Fit::contain, kestro::Alignment{0.0, 0.0}, band, _noticeArtboard->bounds());
        _noticeArtboard->draw(renderer);
        renderer.restore();
    }
}

void WendoPainter::_drawOverlay(kestro::Renderer& renderer, toolkit::Size size) {
    if (_opacity == 0.0) {
        return;
    }
    // The size starts at 0 x 0, so a first frame of that size still needs a path.
    if (!_overlayPath || size.width != _overlaySize.width || size.height != _overlaySize.height) {
        if (_overlayPath) {
            _overlayPath->dispose();
        }
        _overlayPath = kestro::Renderer::makePath(true);
        _overlayPath->moveTo(0.0, 0.0);
        _overlayPath->lineTo(size.width, 0.0);
        _overlayPath->lineTo(size.width, size.height);
        _overlayPath->lineTo(0.0, size.height);
        _overlayPath->close();
        _overlaySize = size;
    }
    const auto alpha = static_cast<uint32_t>(std::lround(255.0 * _opacity));
    _overlayPaint->setColor((alpha << 24) | (_overlayPaint->color() & 0x00FFFFFFu));
    renderer.drawPath(*_overlayPath, *_overlayPaint);
}

bool WendoPainter::_menuPress() {
    if (_fade != WendoFade::complete || _gameState != WendoGameState::mainMenu || _startRequested) {
        return false;
    }
    if (_loading) {
        return true;
    }
    if (_buttonMachine) {
        if (auto pressed = _buttonMachine->trigger("Pressed")) {
            pressed->fire();
        }
    }
    _startRequested = true;
    _levelFailure.clear();
    emitGameEvent(GameEventKind::press);
    return true;
}

std::optional<PauseScreen::Item> WendoPainter::_pauseItemAt(const toolkit::PointerEvent& event) const {
    const double ratio = toolkit::devicePixelRatio();
    return _pauseScreen->itemAt(Vec2D(event.localPosition.dx * ratio, event.localPosition.dy * ratio),
                                _viewSize);
}

void WendoPainter::onPointerDown(const toolkit::PointerEvent& event) {
    if (_paused) {
        if (const std::optional<PauseScreen::Item> item = _pauseItemAt(event)) {
            _activate(*item);
        }
        return;
    }
    if (_quitPrompt) {
        _showQuitPrompt(false);
        return;
    }
    if (_menuPress()) {
        return;
    }
    if (_levelScene) {
        _levelScene->onPointerDown(event);
    }
}

void WendoPainter::onPointerMove(const toolkit::PointerEvent& event) {
    if (_paused) {
        if (const std::optional<PauseScreen::Item> item = _pauseItemAt(event)) {
            _pauseScreen->select(*item);
        }
        return;
    }
    if (_levelScene) {
        _levelScene->onPointerMove(event);
    }
}

// A release reaches the level even while paused, so that a press held into the pause ends.
void WendoPainter::onPointerUp(const toolkit::PointerEvent& event) {
    if (_levelScene) {
        _levelScene->onPointerUp(event);
    }
}

void WendoPainter::onKey(const toolkit::KeyEvent& event) {
    // M is the sound's own key, whatever the game is doing; a held key's repeats do nothing.
    if (event.key == toolkit::Key::m) {
        if (event.phase == toolkit::KeyPhase::down && !event.repeat) {
            _toggleSound();
        }
        return;
    }
    _onDeviceAction(_controls.onKey(event));
}

void WendoPainter::onGamepad(const toolkit::GamepadEvent& event) {
    _onDeviceAction(_controls.onGamepad(event));
}

void WendoPainter::onFocus(toolkit::FocusEvent event) {
    _unfocused = event == toolkit::FocusEvent::lost || event == toolkit::FocusEvent::minimised;
    if (!_unfocused) {
        return; // the player resumes, not the window manager
    }
    // What was held is released without the window hearing of it.
    _controls.releaseAll();
    if (_gameState == WendoGameState::scene && _levelScene) {
        setPaused(true, "focus");
    }
}

void WendoPainter::_onDeviceAction(ControlAction action) {
    if (_paused) {
        _onPauseAction(action);
        return;
    }
    if (_gameState == WendoGameState::mainMenu) {
        _onMenuAction(action);
        return;
    }
    if (!_levelScene) {
        return;
    }
    if (action == ControlAction::pause || action == ControlAction::back) {
        setPaused(true);
        return;
    }
    _levelScene->steer(_controls.pull());
}

void WendoPainter::_onMenuAction(ControlAction action) {
    if (_quitPrompt) {
        if (action == ControlAction::back || action == ControlAction::confirm) {
            _quit();
        } else if (action != ControlAction::none) {
            _showQuitPrompt(false);
        }
        return;
    }
    if (action == ControlAction::back) {
        _showQuitPrompt(true);
    } else if (action == ControlAction::confirm) {
        _menuPress();
    }
}

void WendoPainter::_onPauseAction(ControlAction action) {
    switch (action) {
    case ControlAction::up:
        _pauseScreen->select(PauseScreen::Item::resume);
        break;
    case ControlAction::down:
        _pauseScreen->select(PauseScreen::Item::quitToMenu);
        break;
    case ControlAction::confirm:
        _activate(_pauseScreen->selected());
        break;
    case ControlAction::pause:
    case ControlAction::back:
    case ControlAction::cancel:
        setPaused(false);
        break;
    case ControlAction::none:
    case ControlAction::other:
        break;
    }
}

void WendoPainter::_activate(PauseScreen::Item item) {
    setPaused(false);
    if (item == PauseScreen::Item::quitToMenu && _levelScene) {
        _levelScene->exitRequested = true;
    }
}

void WendoPainter::setPaused(bool paused, std::string_view reason) {
    if (paused == _paused || (paused && !_levelScene)) {
        return;
    }
    _paused = paused;
    if (_levelScene) {
        _levelScene->setPaused(paused);
    }
    _sound->setPaused(paused);
    GameEvent event;
    event.kind = paused ? GameEventKind::pause : GameEventKind::resume;
    event.reason = reason;
    emitGameEvent(event);
    if (paused) {
        _pauseScreen->select(PauseScreen::Item::resume);
    } else if (_levelScene) {
        // Keys and sticks may have changed while the level stood still.
        _levelScene->steer(_controls.pull());
    }
}

void WendoPainter::_showQuitPrompt(bool shown) {
    _quitPrompt = shown;
    if (shown) {
        _pauseScreen->restartQuitPrompt();
        GameEvent event;
        event.kind = GameEventKind::quitPrompt;
        emitGameEvent(event);
    }
}

void WendoPainter::_quit() {
    GameEvent event;
    event.kind = GameEventKind::quit;
    emitGameEvent(event);
    toolkit::binding().requestQuit();
}

namespace {

// The home page's state: one render texture and one painter for the page's whole life.
class MyHomePageState final : public toolkit::State {
public:
    MyHomePageState()
        : renderTexture(kestro::Kestro::instance().makeRenderTexture()),
          painter(std::make_unique<WendoPainter>()) {
        toolkit::binding().setDeviceInputListener(painter.get());
    }

    // The end of the run: the painter releases its menu and any level, and the machine-gun paint that
    // every level shares goes last, so that nothing stays alive in the engine.
    ~MyHomePageState() override {
        if (toolkit::binding().deviceInputListener() == painter.get()) {
            toolkit::binding().setDeviceInputListener(nullptr);
        }
        painter.reset();
        MachineGunProjectile::releaseSharedPaint();
    }

    toolkit::WidgetPtr build(toolkit::BuildContext& /*context*/) override {
        WendoPainter* target = painter.get();
        toolkit::PointerCallbacks callbacks;
        callbacks.onPointerDown = [target](const toolkit::PointerEvent& e) { target->onPointerDown(e); };
        callbacks.onPointerMove = [target](const toolkit::PointerEvent& e) { target->onPointerMove(e); };
        callbacks.onPointerUp = [target](const toolkit::PointerEvent& e) { target->onPointerUp(e); };
        auto listener = std::make_shared<toolkit::Listener>(
            toolkit::HitTestBehavior::opaque, std::move(callbacks), renderTexture->widget(*painter));
        return std::make_shared<toolkit::Page>(std::move(listener));
    }

    std::unique_ptr<kestro::RenderTexture> renderTexture;
    std::unique_ptr<WendoPainter> painter;
};

} // namespace

std::unique_ptr<toolkit::State> MyHomePage::createState() const {
    return std::make_unique<MyHomePageState>();
}

toolkit::WidgetPtr MyApp::build(toolkit::BuildContext& /*context*/) const {
    toolkit::AppConfig config;
    config.title = title;
    config.theme = toolkit::ThemeData{toolkit::Brightness::light, toolkit::swatches::blue};
    config.themeAnimationDuration = std::chrono::milliseconds(200);
    config.supportedLocales = {toolkit::Locale{"en", "US"}};
    config.home = std::make_shared<MyHomePage>();
    return std::make_shared<toolkit::Application>(std::move(config));
}

} // namespace wendo
