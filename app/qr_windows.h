#pragma once

namespace quenlio {

class App;

// Not built yet: its screen arrives with a later step.
class QrWindows {
public:
    explicit QrWindows(App& app) : app_(app) {}

private:
    [[maybe_unused]] App& app_;
};

}  // namespace quenlio
