#include "app/widgets.h"

namespace quenlio {

std::string pressedName(const std::string& image) {
    const auto dot = image.rfind('.');
    if (dot == std::string::npos) return image + "s";
    return image.substr(0, dot) + "s" + image.substr(dot);
}

void pressableImage(fw::View& v, const std::string& image) {
    v.setImage(image);
    fw::View* self = &v;  // the handlers live in the view itself
    v.on(fw::Event::TouchStart, [self, image] { self->setImage(pressedName(image)); });
    v.on(fw::Event::TouchEnd, [self, image] { self->setImage(image); });
}

void pressableBackground(fw::View& v, const std::string& image) {
    v.setBackgroundImage(image);
    fw::View* self = &v;
    v.on(fw::Event::TouchStart, [self, image] { self->setBackgroundImage(pressedName(image)); });
    v.on(fw::Event::TouchEnd, [self, image] { self->setBackgroundImage(image); });
}

fw::Keyboard numberKeyboard(const std::string& osName) {
    return osName == "iphone" ? fw::Keyboard::NumbersAndPunctuation : fw::Keyboard::PhonePad;
}

}  // namespace quenlio
