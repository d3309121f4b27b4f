#include "main.hpp"

#include <cmath>

namespace wendo {

WendoPainter::WendoPainter()
    : _overlayPaint(kestro::Renderer::makePaint()), _self(std::make_shared<WendoPainter*>(this)) {
    _overlayPaint->setColor(overlayColor);
    _overlayPaint->setStyle(kestro::PaintStyle::fill);
    std::weak_ptr<WendoPainter*> self = _self;
    toolkit::rootBundle().load(introAsset, [self](toolkit::AssetResult result) {
        if (auto painter = self.lock()) {
            (*painter)->_receiveIntro(result);
        }
    });
}

// Members release their native objects in reverse declaration order.
WendoPainter::~WendoPainter() = default;

void WendoPainter::_receiveIntro(const toolkit::AssetResult& result) {
    if (!result.ok()) {
        return;
    }
    _introFile = kestro::decodeFFIOrvoFile(result.bytes);
    if (!_introFile) {
        return;
    }
    _screenArtboard = _introFile->artboard("Screen");
    if (_screenArtboard) {
        _screenMachine = _screenArtboard->defaultStateMachine();
    }
    _buttonArtboard = _introFile->artboard("button");
    if (_buttonArtboard) {
        _buttonMachine = _buttonArtboard->defaultStateMachine();
    }
    _fade = WendoFade::fadeIn;
}

bool WendoPainter::paint(toolkit::Size size, double seconds) {
    _advanceFade(seconds);
    kestro::FFIOrvoRenderer renderer = kestro::Renderer::make();
    if (_gameState == WendoGameState::mainMenu) {
        _drawMenu(renderer, size, seconds);
    }
    // The level is drawn here once levels exist; until then the scene state shows nothing.
    _drawOverlay(renderer, size);
    return true;
}

void WendoPainter::_advanceFade(double seconds) {
    switch (_fade) {
    case WendoFade::fadeIn:
        _opacity -= seconds * fadeRate;
        if (_opacity <= 0.0) {
            _opacity = 0.0;
            _fade = WendoFade::complete;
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
        }
        break;
    }
}

void WendoPainter::_fadeOutComplete() {
    // The hand-off to a level starts here once levels exist: until then the view stays black.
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

void WendoPainter::onPointerDown(const toolkit::PointerEvent& /*event*/) {
    if (_fade == WendoFade::complete && _gameState == WendoGameState::mainMenu && !_startRequested) {
        if (_buttonMachine) {
            if (auto pressed = _buttonMachine->trigger("Pressed")) {
                pressed->fire();
            }
        }
        _startRequested = true;
    }
    // Presses the menu does not take go to the level once levels exist.
}

void WendoPainter::onPointerMove(const toolkit::PointerEvent& /*event*/) {
    // Moves reach the level once levels exist; the menu ignores them.
}

void WendoPainter::onPointerUp(const toolkit::PointerEvent& /*event*/) {
    // Releases reach the level once levels exist; the menu ignores them.
}

namespace {

// The home page's state: one render texture and one painter for the page's whole life.
class MyHomePageState final : public toolkit::State {
public:
    MyHomePageState()
        : renderTexture(kestro::Kestro::instance().makeRenderTexture()),
          painter(std::make_unique<WendoPainter>()) {}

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
