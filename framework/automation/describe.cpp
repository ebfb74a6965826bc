/*
 * Turns the Ui's view model into nlohmann::json for the automation driver. describeView writes a
 * view's name, its kind, the fields that kind has, the style entries that are set, whether it is
 * shown, and its frame at the given display size, then recurses into table rows and children.
 * describeWindows does this for each open window, and describeAlert for the top alert.
 */
#include "framework/automation/describe.h"

namespace fw {
namespace {

// Here and in the two name functions below, the return after the switch covers a value outside the
// listed enumerators, so every kind, alignment and keyboard still maps to a string.
const char* kindName(ViewKind k) {
    switch (k) {
        case ViewKind::Window: return "window";
        case ViewKind::View: return "view";
        case ViewKind::Label: return "label";
        case ViewKind::ImageView: return "image";
        case ViewKind::Button: return "button";
        case ViewKind::TextField: return "textfield";
        case ViewKind::TableView: return "table";
        case ViewKind::TableRow: return "row";
        case ViewKind::WebView: return "webview";
    }
    return "view";
}

const char* alignName(TextAlign a) {
    switch (a) {
        case TextAlign::Left: return "left";
        case TextAlign::Center: return "center";
        case TextAlign::Right: return "right";
    }
    return "left";
}

const char* keyboardName(Keyboard k) {
    switch (k) {
        case Keyboard::Default: return "default";
        case Keyboard::NumbersAndPunctuation: return "numbers_punctuation";
        case Keyboard::PhonePad: return "phone_pad";
    }
    return "default";
}

// Writes only the style entries that are set, so a missing key means unset rather than a default;
// font and shadow become nested objects, and the shadow offsets are written as x and y.
void putStyle(nlohmann::json& j, const Style& s) {
    if (s.color) j["color"] = *s.color;
    if (s.backgroundColor) j["backgroundColor"] = *s.backgroundColor;
    if (s.backgroundImage) j["backgroundImage"] = *s.backgroundImage;
    if (s.borderColor) j["borderColor"] = *s.borderColor;
    if (s.borderWidth) j["borderWidth"] = *s.borderWidth;
    if (s.borderRadius) j["borderRadius"] = *s.borderRadius;
    if (s.font) j["font"] = {{"family", s.font->family}, {"size", s.font->size}, {"bold", s.font->bold}};
    if (s.textAlign) j["textAlign"] = alignName(*s.textAlign);
    if (s.shadow)
        j["shadow"] = {{"color", s.shadow->color}, {"x", s.shadow->offsetX}, {"y", s.shadow->offsetY}};
    if (s.zIndex) j["zIndex"] = *s.zIndex;
}

}  // namespace

nlohmann::json describeView(const Ui& ui, const View& v, Size display, bool withChildren) {
    nlohmann::json j;
    j["name"] = v.name();
    j["kind"] = kindName(v.kind());
    switch (v.kind()) {
        case ViewKind::Label:
            j["text"] = v.text();
            break;
        case ViewKind::TextField:
            j["text"] = v.text();
            j["hint"] = v.hint();
            j["masked"] = v.masked();
            j["keyboard"] = keyboardName(v.keyboard());
            break;
        case ViewKind::Window:
        case ViewKind::Button:
            j["title"] = v.title();
            break;
        case ViewKind::TableRow:
            j["rowClass"] = v.rowClass();
            j["height"] = v.rowHeight();
            break;
        case ViewKind::WebView:
            j["url"] = v.url();
            j["scalesPageToFit"] = v.scalesPageToFit();
            j["scripts"] = v.scripts();
            break;
        default:
            break;
    }
    // The image key appears for any view that has an image, and always for an image view, even
    // when its image is empty.
    if (!v.image().empty() || v.kind() == ViewKind::ImageView) j["image"] = v.image();
    putStyle(j, v.style());
    j["shown"] = ui.isShown(v);
    const Rect f = ui.frame(v, display);
    j["frame"] = {{"x", f.x}, {"y", f.y}, {"width", f.width}, {"height", f.height}};
    // Table rows are described with their children whatever withChildren says; scrolledToRow is
    // added only when it is set.
    if (v.kind() == ViewKind::TableView) {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& r : v.rows()) rows.push_back(describeView(ui, *r, display, true));
        j["rows"] = std::move(rows);
        if (v.scrolledToRow()) j["scrolledToRow"] = *v.scrolledToRow();
    }
    // withChildren only governs the top call: every nested call passes true, and a table row lists
    // its children even when withChildren is false. So the view command yields one view with its
    // table rows in full.
    if (withChildren || v.kind() == ViewKind::TableRow) {
        nlohmann::json children = nlohmann::json::array();
        for (const auto& c : v.children()) children.push_back(describeView(ui, *c, display, true));
        j["children"] = std::move(children);
    }
    return j;
}

nlohmann::json describeWindows(const Ui& ui, Size display) {
    nlohmann::json windows = nlohmann::json::array();
    for (const auto& w : ui.openWindows()) windows.push_back(describeView(ui, *w, display, true));
    return windows;
}

nlohmann::json describeAlert(const Alert* alert) {
    // No alert gives JSON null rather than an empty object.
    if (!alert) return nullptr;
    return {{"title", alert->title},
            {"message", alert->message},
            {"buttons", alert->buttons},
            {"cancel", alert->cancelIndex}};
}

}  // namespace fw
