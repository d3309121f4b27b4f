#pragma once

// The application: its root widget, the home page that shows the game's render texture, and the game
// painter that runs the main menu, the fades between menu and level, and routes pointer input.

#include "device_controls.hpp"
#include "game_sound.hpp"
#include "orvo_kestro.hpp"
#include "pause_screen.hpp"
#include "toolkit/toolkit.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wendo {

class Scene;

enum class WendoGameState { mainMenu, scene };

// fadeIn makes the black overlay lighter until it vanishes; fadeOut darker until it is opaque.
enum class WendoFade { fadeIn, fadeOut, complete };

// Told once, on the UI thread, when the menu's own file is missing or damaged: without its menu the
// game cannot be played, so the application ends the run. `message` is the line also printed on
// stderr (the file and what is wrong with it). Without a handler the painter only prints the line.
using MenuFailureHandler = std::function<void(const std::string& message)>;
// Installs `handler` (empty: none) and returns the previous one.
MenuFailureHandler setMenuFailureHandler(MenuFailureHandler handler);

// The game's frame painter. The native view calls paint() once per frame; the home page forwards
// pointer events and the keyboard's, controllers' and focus events. It lives for the whole run and
// keeps its menu handles until it is destroyed.
//
// Pause: Esc, P or a controller's Start pauses a level, and so do focus loss and minimising. A paused
// game advances nothing (no fade, no level, no real-time gate), draws the level as it stood under the
// pause screen and resumes only when the player picks "Resume" (or presses Esc, P, Start or B again).
// On the menu, Esc (or a controller's Back) asks whether to quit; a second Esc, Enter or A quits.
class WendoPainter final : public kestro::RenderTexturePainter, public toolkit::DeviceInputListener {
public:
    static constexpr const char* introAsset = "assets/intro.orvo";
    // The notice that sound was switched off ("Muted") or on ("Unmuted"), shown over everything.
    static constexpr const char* soundNoticeAsset = "assets/sound_notice.orvo";
    // Opacity change per second of frame time: a fade lasts 1.25 s.
    static constexpr double fadeRate = 0.8;
    static constexpr uint32_t overlayColor = 0xFF000000;
    // How long the sound notice shows: its animation's length.
    static constexpr double noticeDuration = 1.6;
    // The seconds a frame of `seconds` advances the game: the frame's own, however long, and 0 for a
    // negative value or one that is not finite (a clock that went backwards or a broken reading). A
    // long frame completes a fade at once; the level's rules hold for any step (the fence is a
    // line-crossing test, a step fires at most one burst, every easing is bounded by min(1, ...)).
    static double frameSeconds(double seconds);

    // Requests the menu's animation file from the application's asset bundle.
    WendoPainter();
    ~WendoPainter() override;
    WendoPainter(const WendoPainter&) = delete;
    WendoPainter& operator=(const WendoPainter&) = delete;

    bool paint(toolkit::Size size, double seconds) override;

    void onPointerDown(const toolkit::PointerEvent& event);
    void onPointerMove(const toolkit::PointerEvent& event);
    void onPointerUp(const toolkit::PointerEvent& event);
    // Keys steer, pause and answer the menu; M toggles the sound and shows the notice for a moment.
    void onKey(const toolkit::KeyEvent& event) override;
    void onGamepad(const toolkit::GamepadEvent& event) override;
    void onFocus(toolkit::FocusEvent event) override;

    // The one place where the game stops and starts advancing: the level's time, its real-time gates,
    // the sound and the pause screen. Pausing needs a level; `reason` is reported with the pause event
    // ("player" or "focus").
    void setPaused(bool paused, std::string_view reason = "player");
    bool paused() const { return _paused; }
    bool quitPromptShown() const { return _quitPrompt; }
    PauseScreen::Item pauseSelection() const { return _pauseScreen->selected(); }

    // The game's sound: its settings (mute, volume, pause) are applied there and nowhere else.
    GameSound& sound() { return *_sound; }
    // Seconds the sound notice still shows (0: none).
    double noticeSeconds() const { return _noticeSeconds; }

    double opacity() const { return _opacity; }
    WendoGameState gameState() const { return _gameState; }
    WendoFade fade() const { return _fade; }
    bool startRequested() const { return _startRequested; }
    bool hasIntroFile() const { return _introFile != nullptr; }
    // The running level, if any.
    Scene* levelScene() const { return _levelScene.get(); }
    // A level load has been started and has not completed yet.
    bool loading() const { return _loading; }
    toolkit::Size overlaySize() const { return _overlaySize; }
    // After a level failed to load, the line printed on stderr (the file and what is wrong with it),
    // until the next press; empty otherwise. The menu names the file meanwhile.
    const std::string& levelFailure() const { return _levelFailure; }

private:
    void _receiveIntro(const toolkit::AssetResult& result);
    // Looks up the menu's artboards, machines and the button's trigger; the reason when one is missing.
    std::string _takeMenu();
    void _failIntro(const std::string& reason);
    void _advanceFade(double seconds);
    void _fadeInComplete();
    void _fadeOutComplete();
    void _receiveLevel(std::unique_ptr<Scene> scene);
    void _showLevelFailure(const std::string& asset, const std::string& reason);
    void _drawMenu(kestro::Renderer& renderer, toolkit::Size size, double seconds);
    void _drawOverlay(kestro::Renderer& renderer, toolkit::Size size);
    // Takes a press on the menu (starts the level); false when the menu does not take it.
    bool _menuPress();
    void _onDeviceAction(ControlAction action);
    void _onMenuAction(ControlAction action);
    void _onPauseAction(ControlAction action);
    void _activate(PauseScreen::Item item);
    // The pause screen's button under a pointer event, if any.
    std::optional<PauseScreen::Item> _pauseItemAt(const toolkit::PointerEvent& event) const;
    void _showQuitPrompt(bool shown);
    void _quit();
    // M: the sound off or on, and its notice shown.
    void _toggleSound();
    void _receiveNotice(const toolkit::AssetResult& result);
    void _drawNotice(kestro::Renderer& renderer, toolkit::Size size, double seconds);
    SoundScene _soundScene() const;

    double _opacity = 1.0;
    WendoGameState _gameState = WendoGameState::mainMenu;
    WendoFade _fade = WendoFade::complete;
    // Declared file first, machines last, so that destruction releases machines before their artboards
    // and artboards before their file.
    std::unique_ptr<kestro::File> _introFile;
    std::unique_ptr<kestro::Artboard> _screenArtboard;
    std::unique_ptr<kestro::Artboard> _buttonArtboard;
    // The menu's "Notice" artboard, looked up when a level first fails to load.
    std::unique_ptr<kestro::Artboard> _noticeArtboard;
    std::unique_ptr<kestro::StateMachine> _buttonMachine;
    std::unique_ptr<kestro::StateMachine> _screenMachine;
    std::unique_ptr<Scene> _levelScene;
    toolkit::Size _overlaySize{0.0, 0.0};
    std::unique_ptr<kestro::RenderPath> _overlayPath;
    std::unique_ptr<kestro::RenderPaint> _overlayPaint;
    std::string _levelFailure;
    bool _startRequested = false;
    // Presses do not start a second load while one runs: its level would never be disposed.
    bool _loading = false;
    DeviceControls _controls;
    std::unique_ptr<PauseScreen> _pauseScreen;
    bool _paused = false;
    bool _quitPrompt = false;
    // The window has lost the focus or is minimised, and has not had it back since.
    bool _unfocused = false;
    // The last frame's pixel size, where clicks on the pause screen land.
    toolkit::Size _viewSize{0.0, 0.0};
    std::unique_ptr<GameSound> _sound;
    // The notice's file, its two artboards and their machines (released machines first).
    std::unique_ptr<kestro::File> _noticeFile;
    std::unique_ptr<kestro::Artboard> _mutedArtboard;
    std::unique_ptr<kestro::Artboard> _unmutedArtboard;
    std::unique_ptr<kestro::StateMachine> _mutedMachine;
    std::unique_ptr<kestro::StateMachine> _unmutedMachine;
    double _noticeSeconds = 0.0;
    bool _noticeRequested = false;
    // An asset reply that arrives after the painter is gone finds this expired.
    std::shared_ptr<WendoPainter*> _self;
};

// The home page: a pointer listener filling the page around the render texture's view. Its state
// makes the texture and the painter once and keeps them for the page's life.
class MyHomePage final : public toolkit::StatefulWidget {
public:
    std::unique_ptr<toolkit::State> createState() const override;
};

// The root of the widget tree: the application shell with the home page.
class MyApp final : public toolkit::StatelessWidget {
public:
    static constexpr const char* title = "Wendo";
    toolkit::WidgetPtr build(toolkit::BuildContext& context) const override;
};

} // namespace wendo
