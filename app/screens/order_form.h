#pragma once

namespace quenlio {

class App;

// Not built yet: the Buy and Sell forms arrive with a later step.
class OrderForm {
public:
    enum class Side { Buy, Sell };
    OrderForm(App& app, Side side) : app_(app), side_(side) {}

private:
    [[maybe_unused]] App& app_;
    [[maybe_unused]] Side side_;
};

}  // namespace quenlio
