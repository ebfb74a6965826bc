/*
 * Builds one start-window text button as a label, placed and styled with centred bold grey text,
 * then given the pressable background before it is returned.
 */
#include "app/label_button.h"

#include "app/widgets.h"

namespace quenlio {

fw::ViewPtr labelButton(fw::Ui& ui, const std::string& name, const std::string& text,
                        const fw::Placement& placement) {
    auto button = ui.label(name);
    button->setText(text);
    button->place(placement);
    button->apply(
        {.color = "#555", .font = fw::Font{"", 10, true}, .textAlign = fw::TextAlign::Center});
    pressableBackground(*button, "img/button.png");
    return button;
}

}  // namespace quenlio
