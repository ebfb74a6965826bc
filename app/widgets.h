#pragma once

#include <functional>
#include <string>

#include "framework/ui/ui.h"

namespace quenlio {

// The look of the app's text fields: a thin grey line border on white.
inline const fw::Style kFieldStyle{
    .backgroundColor = "#fff", .borderColor = "#aaa", .borderWidth = 1, .borderRadius = 2};

// The image name of a pressed twin: "s" before the extension ("img/button.png" ->
// "img/buttons.png").
std::string pressedName(const std::string& image);

// Image buttons swap to their pressed image on touch-down and back on touch-up.
void pressableImage(fw::View& v, const std::string& image);
// Buttons and labels whose background image swaps the same way.
void pressableBackground(fw::View& v, const std::string& image);

// The keyboard of amount, price and PIN fields: numbers and punctuation on an iPhone, the phone pad
// elsewhere.
fw::Keyboard numberKeyboard(const std::string& osName);

// A tab label of a view's own tab bar: a black bold caption on the bar's image.
fw::ViewPtr tabLabel(fw::Ui& ui, const std::string& name, const std::string& caption,
                     const fw::Placement& at, const std::string& background);

// The refresh control of a content view, shown in the bottom menu while its view is shown.
fw::ViewPtr refreshControl(fw::Ui& ui, const std::string& name, std::function<void()> onTap);

// A masked PIN field of the start window: 300 wide, 50 high, 10 from the left.
fw::ViewPtr pinField(fw::Ui& ui, const std::string& osName, const std::string& name,
                     const std::string& hint, double top);

}  // namespace quenlio
