/*
 * Opens QR code windows. qrDrawScript turns a text into a call of the page's drawing function, and
 * open builds a fresh window whose web view runs that call once the local page has loaded. A
 * "Close" button, also bound to Escape, closes the window. showQR and showQRL differ only in the
 * drawn text, the scale and how the button's image is applied.
 */
#include "app/qr_windows.h"

#include <memory>

#include "app/app.h"
#include "app/widgets.h"
#include "include/utf16.h"

namespace quenlio {
namespace {

constexpr const char* kVoucherScheme = "zolvex.code://";
constexpr int kVoucherScale = 6;
constexpr int kTextScale = 8;
constexpr const char* kCloserImage = "img/button.png";

}  // namespace

std::string qrDrawScript(std::string_view function, std::string_view text, int scale) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string literal = "\"";
    // Code units, not code points: a lone surrogate (kept by the app's UTF-8 form) survives too.
    for (const char16_t unit : utf8ToUtf16(text)) {
        if (unit == u'"' || unit == u'\\') {
            literal += '\\';
            literal += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            literal += static_cast<char>(unit);
        } else {
            literal += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) literal += kHex[(unit >> shift) & 0xF];
        }
    }
    literal += '"';
    return std::string(function) + "(" + literal + ", " + std::to_string(scale) + ")";
}

QrWindows::QrWindows(App& app) : app_(app) {}

void QrWindows::showQR(const std::string& code) {
    // The scheme is drawn in the symbol, while the window title shows only the bare code.
    open(code, kVoucherScheme + code, kVoucherScale, true);
}

void QrWindows::showQRL(const std::string& text) {
    open(text, text, kTextScale, false);
}

void QrWindows::open(const std::string& title, const std::string& drawn, int scale,
                     bool pressedLook) {
    fw::Ui& ui = app_.ui;
    const fw::ViewPtr qrWindow = ui.window("qrWindow");
    qrWindow->setTitle(title);
    qrWindow->setBackgroundColor("#fff");

    // A fixed 320 x 480: the symbol keeps its size on taller displays.
    const fw::ViewPtr qrView = ui.webView("qrView");
    qrView->place({.left = 0, .top = 0, .width = 320, .height = 480});
    qrView->setScalesPageToFit(true);
    // The views hold each other only weakly, so closing the window releases all three.
    const std::weak_ptr<fw::View> page = qrView;
    // The script is built once, when the window opens, and is held by value in the handler, so
    // every load of the page draws the same text.
    qrView->on(fw::Event::Load, [page, script = qrDrawScript("draw_qrcode", drawn, scale)] {
        if (auto v = page.lock()) v->runScript(script);
    });
    qrView->setUrl("qr.html");

    const fw::ViewPtr qrCloser = ui.button("qrCloser");
    qrCloser->setTitle("Close");
    qrCloser->place({.right = 5, .bottom = 5, .width = 144, .height = 39});
    qrCloser->apply(
        {.color = "#333", .font = fw::Font{"Arial", 0, true}, .textAlign = fw::TextAlign::Center});
    // Only voucher windows give the button its pressed look; other windows get the plain image.
    if (pressedLook)
        pressableImage(*qrCloser, kCloserImage);
    else
        qrCloser->setImage(kCloserImage);
    const std::weak_ptr<fw::View> window = qrWindow;
    qrCloser->on(fw::Event::Click, [&ui, window] {
        if (auto w = window.lock()) ui.close(w);
    });

    // Escape works as a press of the close button, through the same weak reference.
    qrWindow->setKeyButton(fw::Key::Escape, qrCloser);

    qrWindow->add(qrView);
    qrWindow->add(qrCloser);
    ui.open(qrWindow);
}

}  // namespace quenlio
