/*
 * Shared widget helpers: pressed-image swapping, the choice of number keyboard, and factories that
 * create, place and style tab labels, refresh controls and PIN fields through fw::Ui.
 */
#include "app/widgets.h"

namespace quenlio {

std::string pressedName(const std::string& image) {
    // The last dot is taken, so "img/a.b.png" becomes "img/a.bs.png"; a name with no dot just gets
    // "s" appended.
    const auto dot = image.rfind('.');
    if (dot == std::string::npos) return image + "s";
    return image.substr(0, dot) + "s" + image.substr(dot);
}

void pressableImage(fw::View& v, const std::string& image) {
    v.setImage(image);
    fw::View* self = &v;  // the handlers live in the view itself
    // The image is captured by value, so each handler keeps the name given at setup even if the
    // caller's string changes.
    v.on(fw::Event::TouchStart, [self, image] { self->setImage(pressedName(image)); });
    // Touch-up always restores the unpressed image passed here, not whatever the view showed
    // before.
    v.on(fw::Event::TouchEnd, [self, image] { self->setImage(image); });
}

void pressableBackground(fw::View& v, const std::string& image) {
    v.setBackgroundImage(image);
    fw::View* self = &v;
    v.on(fw::Event::TouchStart, [self, image] { self->setBackgroundImage(pressedName(image)); });
    v.on(fw::Event::TouchEnd, [self, image] { self->setBackgroundImage(image); });
}

fw::Keyboard numberKeyboard(const std::string& osName) {
    // Only the exact name "iphone" gets numbers and punctuation; any other name, including an
    // empty one, gets the phone pad.
    return osName == "iphone" ? fw::Keyboard::NumbersAndPunctuation : fw::Keyboard::PhonePad;
}

fw::ViewPtr tabLabel(fw::Ui& ui, const std::string& name, const std::string& caption,
                     const fw::Placement& at, const std::string& background) {
    auto tab = ui.label(name);
    tab->setText(caption);
    tab->place(at);
    tab->apply({.color = "#000",
                .backgroundImage = background,
                .font = fw::Font{"", 14, true},
                .textAlign = fw::TextAlign::Center});
    return tab;
}

fw::ViewPtr refreshControl(fw::Ui& ui, const std::string& name, std::function<void()> onTap) {
    auto control = ui.imageView(name);
    control->setImage("img/refreshButton.png");
    // Pinned to the bottom-right corner, 7 from the right and 11 from the bottom, as a 25 by 25
    // square.
    control->place({.right = 7, .bottom = 11, .width = 25, .height = 25});
    control->on(fw::Event::Click, std::move(onTap));
    return control;
}

fw::ViewPtr pinField(fw::Ui& ui, const std::string& osName, const std::string& name,
                     const std::string& hint, double top) {
    auto field = ui.textField(name);
    field->setHint(hint);
    // Masked entry on the number keyboard, since the fields take PINs.
    field->setMasked(true);
    field->setKeyboard(numberKeyboard(osName));
    field->place({.left = 10, .top = top, .width = 300, .height = 50});
    field->apply(kFieldStyle);
    return field;
}

}  // namespace quenlio
