/*
 * Pushes the configured title and theme into the binding on mount and again on each widget update,
 * while build only hands back the configured home widget.
 */
#include "toolkit/application.hpp"

#include "toolkit/binding.hpp"

namespace toolkit {

namespace {

class ApplicationState final : public State {
public:
    void initState() override { apply(); }
    void didUpdateWidget(const Widget& /*oldWidget*/) override { apply(); }
    WidgetPtr build(BuildContext& /*context*/) override { return config().home; }

private:
    // The cast holds because only Application::createState makes this state.
    const AppConfig& config() const { return static_cast<const Application&>(widget()).config(); }
    void apply() {
        Binding& b = context().binding();
        b.setWindowTitle(config().title);
        b.setTheme(config().theme);
    }
};

} // namespace

std::unique_ptr<State> Application::createState() const {
    return std::make_unique<ApplicationState>();
}

} // namespace toolkit
