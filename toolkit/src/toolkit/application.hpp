#pragma once

#include "toolkit/widget.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace toolkit {

enum class Brightness { light, dark };

// A primary colour swatch, by its main shade (0xAARRGGBB).
struct ColorSwatch {
    uint32_t primary = 0xFF2196F3;
    friend bool operator==(const ColorSwatch& a, const ColorSwatch& b) = default;
};

namespace swatches {
inline constexpr ColorSwatch blue{0xFF2196F3};
} // namespace swatches

struct ThemeData {
    Brightness brightness = Brightness::light;
    ColorSwatch primarySwatch = swatches::blue;
    // The page background of this theme.
    uint32_t backgroundColor() const { return brightness == Brightness::light ? 0xFFFAFAFA : 0xFF303030; }
    friend bool operator==(const ThemeData& a, const ThemeData& b) = default;
};

struct Locale {
    std::string languageCode;
    std::string countryCode;
    friend bool operator==(const Locale& a, const Locale& b) = default;
};

// The application shell: the window shows `title`, pages read `theme` (through the binding), and `home`
// is the one page.
struct AppConfig {
    std::string title;
    ThemeData theme;
    std::chrono::milliseconds themeAnimationDuration{200};
    std::vector<Locale> supportedLocales{Locale{"en", "US"}};
    WidgetPtr home;
};

class Application final : public StatefulWidget {
public:
    explicit Application(AppConfig config) : _config(std::move(config)) {}
    const AppConfig& config() const { return _config; }
    std::unique_ptr<State> createState() const override;

private:
    AppConfig _config;
};

} // namespace toolkit
