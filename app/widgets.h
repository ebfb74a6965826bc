#pragma once

#include <string>

#include "framework/ui/view.h"

namespace quenlio {

// The look of the app's text fields: a thin grey line border on white.
inline const fw::Style kFieldStyle{.backgroundColor = "#fff", .borderColor = "#aaa", .borderWidth = 1, .borderRadius = 2};

// The image name of a pressed twin: "s" before the extension ("img/button.png" -> "img/buttons.png").
std::string pressedName(const std::string& image);

// Image buttons swap to their pressed image on touch-down and back on touch-up.
void pressableImage(fw::View& v, const std::string& image);
// Buttons and labels whose background image swaps the same way.
void pressableBackground(fw::View& v, const std::string& image);

// The keyboard of amount, price and PIN fields: numbers and punctuation on an iPhone, the phone pad elsewhere.
fw::Keyboard numberKeyboard(const std::string& osName);

}  // namespace quenlio
