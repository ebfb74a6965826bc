#pragma once

namespace quenlio {

class App;

// Not built yet: its screen arrives with a later step.
class ProfileView {
public:
    explicit ProfileView(App& app) : app_(app) {}

private:
    [[maybe_unused]] App& app_;
};

}  // namespace quenlio
