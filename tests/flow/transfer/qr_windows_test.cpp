/*
 * Checks the QR windows opened by showQR and showQRL and the qrDrawScript helper behind them. A
 * window's title is its text. Its page gets exactly one draw call, and only after runPending lets
 * the page report its load. drawnText parses that call back into the text so the two can be
 * compared. Other tests check the layout on a taller display, the pressed image of the voucher
 * window's Close, and that Close and Escape release only the top window. Close does not restart
 * the idle timer.
 */
#include "tests/flow/transfer/transfer_flow.h"

#include <memory>

#include "app/qr_windows.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

class QrWindow : public TransferFlow {
  protected:
    // The text of the string literal in a recorded call "function(<JSON string>, scale)".
    static std::string drawnText(const std::string& script, const std::string& function,
                                 int scale) {
        // Strips `function(` and `, scale)` and parses what remains as a JSON string, so escapes
        // are undone. For example, draw_qrcode("x", 8) with draw_qrcode and 8 leaves "x", which
        // parses to x.
        const std::string head = function + "(";
        const std::string tail = ", " + std::to_string(scale) + ")";
        EXPECT_TRUE(script.starts_with(head)) << script;
        EXPECT_TRUE(script.ends_with(tail)) << script;
        // The mismatch has already been recorded above. Returning empty here stops substr from
        // running on a script of the wrong shape.
        if (!script.starts_with(head) || !script.ends_with(tail)) return {};
        const json literal =
            json::parse(script.substr(head.size(), script.size() - head.size() - tail.size()));
        EXPECT_TRUE(literal.is_string());
        return literal.get<std::string>();
    }
};

TEST_F(QrWindow, AnyTextReachesTheDrawingUnchanged) {
    logIn();
    // Covers quotes, backslashes and control characters, markup that closes a script, non-ASCII
    // text including a character outside the basic plane and the line and paragraph separators,
    // and a plain URL.
    const std::string texts[] = {
        "it's \"quoted\" \\ back\\slash\nnext line\r\ttab",
        "</script><script>alert(1)</script>",
        "caf\u00E9 \u20AC \U0001F600 \u2028\u2029 \x01",
        "https://exchange.test/users/invoice/6f1c2a9e-3b4d-4c8e-9a71-0d2e5f8b7c10",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        app->qrWindows->showQRL(text);
        EXPECT_EQ(view("qrWindow").title(), text);
        EXPECT_TRUE(view("qrView").scripts().empty()) << "drawn only once the page has loaded";
        runPending();
        const auto scripts = view("qrView").scripts();
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(drawnText(scripts[0], "draw_qrcode", 8), text);
        // Every byte of the call must be printable ASCII, so all other text must arrive escaped.
        for (const char c : scripts[0])
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "the call is plain ASCII";
    }
}

TEST_F(QrWindow, AVoucherCodeIsDrawnBehindItsSchemeAtScaleSix) {
    logIn();
    // showQR puts the scheme before the code and draws at scale 6. showQRL draws its text as given
    // at scale 8.
    app->qrWindows->showQR("ZVX-BTC-8KQ2-MW4T-P7RA");
    EXPECT_EQ(view("qrWindow").title(), "ZVX-BTC-8KQ2-MW4T-P7RA");
    runPending();
    EXPECT_EQ(view("qrView").scripts(),
              std::vector<std::string>{"draw_qrcode(\"zolvex.code://ZVX-BTC-8KQ2-MW4T-P7RA\", 6)"});
}

TEST_F(QrWindow, LaysOutAFixedPageAndACloseButtonOverIt) {
    logIn();
    app->qrWindows->showQRL("x");
    const fw::View& window = view("qrWindow");
    EXPECT_EQ(window.style().backgroundColor, "#fff");
    ASSERT_EQ(window.children().size(), 2u);
    EXPECT_EQ(window.children()[0], ui.find("qrView"));
    EXPECT_EQ(window.children()[1], ui.find("qrCloser"));
    const fw::View& page = view("qrView");
    EXPECT_EQ(page.url(), "qr.html");
    EXPECT_TRUE(page.scalesPageToFit());
    // A 568-unit display does not stretch the page; "Close" keeps to the bottom-right corner.
    const fw::Size display{320, 568};
    // On a 320 by 568 display the page keeps a height of 480. The 144 by 39 button sits 5 in from
    // the right and bottom: x = 320-5-144 = 171 and y = 568-5-39 = 524.
    EXPECT_EQ(ui.frame(page, display), (fw::Rect{0, 0, 320, 480}));
    EXPECT_EQ(ui.frame(view("qrCloser"), display),
              (fw::Rect{320 - 5 - 144, 568 - 5 - 39, 144, 39}));
    EXPECT_EQ(view("qrCloser").title(), "Close");
    EXPECT_EQ(ui.openWindows().back(), ui.find("qrWindow"));
}

TEST_F(QrWindow, OnlyTheVoucherWindowsCloseButtonShowsAPressedImage) {
    logIn();
    app->qrWindows->showQR("CODE");
    // On the voucher window, pressing shows img/buttons.png and releasing restores img/button.png.
    // On the text window both stay img/button.png.
    touchDown("qrCloser");
    EXPECT_EQ(view("qrCloser").image(), "img/buttons.png");
    touchUp("qrCloser");
    EXPECT_EQ(view("qrCloser").image(), "img/button.png");

    app->qrWindows->showQRL("text");
    touchDown("qrCloser");
    EXPECT_EQ(view("qrCloser").image(), "img/button.png");
    touchUp("qrCloser");
    EXPECT_EQ(view("qrCloser").image(), "img/button.png");
}

TEST_F(QrWindow, CloseReleasesItsOwnWindowOnlyAndDoesNotRestartTheTimer) {
    logIn();
    app->qrWindows->showQR("FIRST");
    // Weak pointers show when a window is actually released, not just closed.
    const std::weak_ptr<fw::View> first = ui.find("qrWindow");
    app->qrWindows->showQRL("second");
    const std::weak_ptr<fw::View> second = ui.find("qrWindow");
    ASSERT_NE(first.lock(), second.lock());
    // Close is tapped ten units before the idle timeout. The logout still comes ten units later,
    // so Close did not restart the timer.
    advance(App::USER_TIMEOUT - 10);
    tap("qrCloser");  // the second window's
    EXPECT_TRUE(second.expired());
    ASSERT_FALSE(first.expired());
    EXPECT_TRUE(ui.isOpen(first.lock()));
    // The first window's second child is its Close button, as the layout test shows.
    ui.tap(*first.lock()->children()[1]);
    EXPECT_TRUE(first.expired()) << "the window, its page and its button are released";
    advance(10);
    EXPECT_FALSE(ui.isOpen(app->mainWindow->mainWindow));
}

TEST_F(QrWindow, EscapeClosesTheTopQrWindowAsItsCloseDoes) {
    logIn();
    app->qrWindows->showQR("FIRST");
    const std::weak_ptr<fw::View> first = ui.find("qrWindow");
    app->qrWindows->showQRL("second");
    // Escape closes the top window, the second one, and the first window becomes the top.
    EXPECT_TRUE(ui.press(fw::Key::Escape));
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(ui.openWindows().back(), first.lock());
    // From the button that has the keyboard as from the window.
    const fw::ViewPtr closer = first.lock()->children()[1];
    EXPECT_TRUE(ui.press(fw::Key::Escape, closer.get()));
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(closer->image(), "img/button.png") << "the pressed look ended with the tap";
    // The logged-in window has no such button.
    EXPECT_FALSE(ui.press(fw::Key::Escape));
    EXPECT_TRUE(ui.isOpen(app->mainWindow->mainWindow));
}

TEST(QrDrawScript, EscapesEveryCodeUnitOutsidePrintableAscii) {
    EXPECT_EQ(qrDrawScript("draw_qrcode", "a\"b\\c\nd\u00E9\U0001F600", 8),
              "draw_qrcode(\"a\\\"b\\\\c\\u000ad\\u00e9\\ud83d\\ude00\", 8)");
    EXPECT_EQ(qrDrawScript("draw_qrcodenow", "", 5), "draw_qrcodenow(\"\", 5)");
}

}  // namespace
}  // namespace quenlio::testing
