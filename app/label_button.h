#pragma once

#include <string>

#include "framework/ui/ui.h"

namespace quenlio {

// The small text buttons of the start window ("Discard", "Edit", "Change Profile", "Create
// Profile"): centred bold grey text on "img/button.png", pressed "img/buttons.png".
fw::ViewPtr labelButton(fw::Ui& ui, const std::string& name, const std::string& text,
                        const fw::Placement& placement);

}  // namespace quenlio
