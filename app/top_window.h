#pragma once

namespace quenlio {

class App;

// Not built yet: its screen arrives with a later step.
class TopWindow {
public:
    explicit TopWindow(App& app) : app_(app) {}

private:
    [[maybe_unused]] App& app_;
};

}  // namespace quenlio
