#pragma once

#include <string>
#include <string_view>

#include "framework/ui/view.h"

namespace quenlio {

class App;

// The call of one of the QR page's drawing functions with a text and a scale. The text goes in
// as a JSON string literal written in ASCII only (every other code unit as \uXXXX), so quotes,
// backslashes, line breaks and any character reach the function unchanged.
std::string qrDrawScript(std::string_view function, std::string_view text, int scale);

// The QR windows: each call opens a window of its own over whatever is shown, with the local page
// "qr.html" drawing one text as a QR code and a "Close" button. Nothing is kept between calls.
class QrWindows {
  public:
    explicit QrWindows(App& app);

    // A voucher code: draws "zolvex.code://" + code at scale 6, titled with the bare code.
    void showQR(const std::string& code);
    // Any other text, drawn unchanged at scale 8 and used as the title.
    void showQRL(const std::string& text);

  private:
    void open(const std::string& title, const std::string& drawn, int scale, bool pressedLook);

    App& app_;
};

}  // namespace quenlio
