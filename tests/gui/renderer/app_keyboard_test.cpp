// The real app on the renderer, as a keyboard user meets it: where the keyboard is when each view
// opens, and the order in which Tab goes round its stops.
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/qt/qt_renderer.h"
#include "tests/support/login.h"

namespace quenlio::testing {
namespace {

// The fixture draws the real app at scale 1 on a 320 x 480 display that matches the device
// settings, and waits until the window is exposed.
class AppKeyboardTest : public LoginFlowTest {
  protected:
    AppKeyboardTest() {
        settings.device = {"linux", "desktop", "00:11:22:33:44:55", 320, 480};
        renderer = std::make_unique<fw::QtRenderer>(
            ui, fw::RendererOptions{.scale = 1,
                                    .display = {320, 480},
                                    .resourceRoot = QUENLIO_TEST_SOURCE_ROOT,
                                    .scanner = &scanner});
        renderer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(renderer->window()));
    }
    ~AppKeyboardTest() override {
        // The renderer goes first, then the deferred deletes are flushed, so its widgets are gone
        // before the rest of the fixture is torn down.
        renderer.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs pending app work, syncs the renderer with the UI model, then handles Qt events. Call it
    // after each input so both sides agree.
    void settle() {
        runPending();
        renderer->syncNow();
        QCoreApplication::processEvents();
    }

    // What a widget that can have the keyboard stands for: its view's name, a row as its table's
    // name and index.
    std::string nameOf(QWidget* w) {
        // Each named view is checked in turn. A QLineEdit whose parent is the view's drawn widget
        // counts as the view, and a table row reports as name[i].
        for (const std::string& name : ui.names()) {
            const fw::ViewPtr v = ui.find(name);
            QWidget* drawn = renderer->widgetFor(*v);
            if (!drawn) continue;
            if (drawn == w || (w && w->parentWidget() == drawn && qobject_cast<QLineEdit*>(w)))
                return name;
            for (std::size_t i = 0; i < v->rows().size(); ++i)
                if (renderer->widgetFor(*v->rows()[i]) == w)
                    return name + "[" + std::to_string(i) + "]";
        }
        // Focus on the window itself means no stop; any other unknown widget reports "?" followed
        // by its object name.
        return w == renderer->window() ? "(none)" : "?" + w->objectName().toStdString();
    }
    std::string focus() { return nameOf(renderer->keyboardFocus()); }
    // The stops Tab goes round, from the one after the keyboard's place back to it (or, from no
    // stop, back to the first one reached).
    std::vector<std::string> round() {
        // Tab is pressed up to 60 times. The loop stops on returning to the start, or on meeting
        // the first stop again when the start was "(none)". For example, from loginPass the list
        // ends with loginPass.
        const std::string start = focus();
        std::vector<std::string> out;
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(renderer->window()->windowHandle(), Qt::Key_Tab);
            settle();
            const std::string now = focus();
            if (!out.empty() && now == out.front()) break;
            out.push_back(now);
            if (now == start) break;
        }
        return out;
    }
    // A click on the view, as the mouse makes it.
    void click(const std::string& name) {
        QWidget* w = renderer->widgetFor(view(name));
        ASSERT_NE(w, nullptr) << name;
        // The click goes to the window's handle at the widget's centre, in window coordinates, so
        // Qt delivers it as a real mouse click.
        QTest::mouseClick(renderer->window()->windowHandle(), Qt::LeftButton, {},
                          w->mapTo(renderer->window(), w->rect().center()));
        settle();
    }

    std::unique_ptr<fw::QtRenderer> renderer;
};

// Splits on single blanks: "a b" gives {"a","b"}, a double blank adds an empty name, and one
// trailing blank adds nothing.
std::vector<std::string> names(const std::string& spaced) {
    std::vector<std::string> out;
    std::string::size_type at = 0;
    while (at < spaced.size()) {
        const auto end = std::min(spaced.find(' ', at), spaced.size());
        out.push_back(spaced.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The header's links and flag, and the bottom menu's tabs with the view's refresh control.
const std::string kHeader = "merchantLink historyLink depthLink liveLink flagUser";
// An empty refresh name leaves the control out, as the live view has none.
std::string menu(const std::string& refresh) {
    return "homeLink buyLink sellLink withdrawLink voucherLink" +
           (refresh.empty() ? "" : " " + refresh);
}

// The activation key is typed straight into the focused field, and Return sends it. A reply with
// key, secret and rights opens the PIN setup.
TEST_F(AppKeyboardTest, TheStartViewsOpenWithTheKeyboardInTheirFirstFieldAndTabFollowsTheScreen) {
    start();
    settle();
    EXPECT_EQ(focus(), "scanAPIText");
    EXPECT_EQ(round(), names("scanAPINow scanAPIPair scanAPIText"))
        << "the field, its scan button, then the button that pairs it";
    // The key typed straight away, and Return: the PIN setup opens on its first field.
    QTest::keyClicks(renderer->keyboardFocus(), "ACTIVATION-KEY");
    QTest::keyClick(renderer->keyboardFocus(), Qt::Key_Return);
    settle();
    ASSERT_GT(requestCount(), 0u);
    EXPECT_NE(request(requestCount() - 1).body.value_or("").find("key=ACTIVATION-KEY"),
              std::string::npos);
    respond(
        requestCount() - 1, 200,
        nlohmann::json{{"Rest-Key", kApiKey}, {"Secret", kSecret}, {"Rights", {{"trade", true}}}}
            .dump());
    settle();
    EXPECT_EQ(focus(), "savePasswordPass");
    EXPECT_EQ(round(), names("savePasswordPass_ savePasswordNow savePasswordPass"));
}

// A stored PIN makes start() open the login view.
TEST_F(AppKeyboardTest, TheLoginAndThePinChangeTakeTheTypingAndAFailedChangeStartsAgainAtTheTop) {
    seedProfile("1234");
    start();
    settle();
    EXPECT_EQ(focus(), "loginPass");
    EXPECT_EQ(round(), names("loginNow resetNow editNow changeNow loginPass"));

    tap("editNow");
    settle();
    EXPECT_EQ(focus(), "editPasswordPass");
    EXPECT_EQ(round(),
              names("editPasswordPass_ editPasswordPass__ editPasswordNow editPasswordPass"));
    // The PINs typed field after field and the change sent from the last field with Return, or
    // from the button with Space: the change is refused.
    const auto attempt = [&](Qt::Key send) {
        ASSERT_EQ(focus(), "editPasswordPass");
        for (const char* pin : {"1234", "5678", "5678"}) {
            QTest::keyClicks(renderer->keyboardFocus(), pin);
            // Tab follows every PIN except the last one when sending with Return. With Space, Tab
            // also moves to the button, which Space then presses.
            if (focus() != "editPasswordPass__" || send == Qt::Key_Space)
                QTest::keyClick(renderer->keyboardFocus(), Qt::Key_Tab);
        }
        QTest::keyClick(renderer->window()->windowHandle(), send);
        settle();
        ASSERT_GT(requestCount(), 0u);
        respond(requestCount() - 1, 200, nlohmann::json{{"error", "Invalid PIN"}}.dump());
        settle();
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->message, "Entered PIN was invalid");
        ui.choose(0);
        settle();
        EXPECT_EQ(text("editPasswordPass"), "");
        EXPECT_EQ(focus(), "editPasswordPass") << "the first field emptied, where the old PIN goes";
    };
    attempt(Qt::Key_Return);
    attempt(Qt::Key_Space);
}

// Every waiting request gets "{}", so nothing is left pending before the next view opens.
TEST_F(AppKeyboardTest, EachLoggedInViewGivesTheKeyboardToItsFirstFieldAndTabFollowsTheScreen) {
    logIn(infoAnswer({"get_info", "trade", "withdraw", "deposit", "merchant"}));
    for (auto w = transport.waiting(); !w.empty(); w = transport.waiting())
        respond(w.front(), 200, "{}");
    settle();
    const struct {
        const char* link;   // tapped to open the view
        std::string at;     // where the keyboard is then: (none) before the view's start
        std::string order;  // the round of Tab from there
    } views[] = {
        {"buyLink", "buyAmount",
         "buyPrice buyNow " + menu("buyRefresh") + " " + kHeader + " buyAmount"},
        {"sellLink", "sellAmount",
         "sellPrice sellNow " + menu("sellRefresh") + " " + kHeader + " sellAmount"},
        {"homeLink", "(none)", menu("homeRefresh") + " " + kHeader},
        {"withdrawLink", "withdrawAmount",
         "withdrawAddress withdrawRScan withdrawNow " + menu("withdrawRefresh") + " " + kHeader +
             " transferOutLink transferInLink transferRedeemLink withdrawAmount"},
        {"voucherLink", "voucherAmountBTC",
         "voucherNowBTC " + menu("voucherRefresh") + " " + kHeader +
             " createBTCVoucherLink createOtherVoucherLink redeemVoucherLink voucherAmountBTC"},
        {"merchantLink", "payId",
         "payScan payNow " + menu("merchantRefresh") + " " + kHeader +
             " payMerchantLink createMerchantLink payId"},
        {"historyLink", "btcLink",
         "otherLink " + menu("historyRefresh") + " " + kHeader + " btcLink"},
        {"liveLink", "(none)", menu("") + " " + kHeader},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.link);
        tap(v.link);
        for (auto w = transport.waiting(); !w.empty(); w = transport.waiting())
            respond(w.front(), 200, "{}");
        settle();
        EXPECT_EQ(focus(), v.at);
        EXPECT_EQ(round(), names(v.order));
    }
}

// Fifteen bids and fifteen asks make the ladder taller than its box.
TEST_F(AppKeyboardTest, TheDepthLadderIsAStopThatTheKeysScroll) {
    logIn(infoAnswer({"get_info", "trade"}));
    for (auto w = transport.waiting(); !w.empty(); w = transport.waiting())
        respond(w.front(), 200, "{}");
    settle();
    click("depthLink");
    nlohmann::json bids = nlohmann::json::array(), asks = nlohmann::json::array();
    for (int k = 1; k <= 15; ++k) {
        bids.push_back({100 + k, k});
        asks.push_back({200 + k, k});
    }
    respond(requestCount() - 1, 200, nlohmann::json{{"bids", bids}, {"asks", asks}}.dump());
    settle();
    EXPECT_EQ(focus(), "(none)");
    QTest::keyClick(renderer->window()->windowHandle(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(focus(), "depthTable") << "Tab from the view's start";
    auto* bar =
        renderer->widgetFor(view("depthTable"))->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_NE(bar, nullptr);
    const int shown = bar->value();
    EXPECT_GT(shown, 0) << "the ladder opens on the spread";
    // The order matters: Up is checked from the End position, so it must land at the maximum minus
    // one step.
    for (const auto& [key, where] :
         {std::pair{Qt::Key_Home, 0}, std::pair{Qt::Key_End, bar->maximum()},
          std::pair{Qt::Key_Up, bar->maximum() - bar->singleStep()}}) {
        QTest::keyClick(renderer->window()->windowHandle(), key);
        settle();
        EXPECT_EQ(bar->value(), where) << key;
    }
}

}  // namespace
}  // namespace quenlio::testing
