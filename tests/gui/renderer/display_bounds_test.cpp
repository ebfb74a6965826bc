// The real app on the renderer on the displays at the ends of the range the settings take.
#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/qr_windows.h"
#include "framework/qt/qt_renderer.h"
#include "tests/support/login.h"

namespace quenlio::testing {
namespace {

// Every view of every screen lies inside the view around it, so nothing is cut off, on the
// displays at the ends of the range the settings take (framework/device/settings.cpp).
class DisplayBoundsTest : public LoginFlowTest, public ::testing::WithParamInterface<fw::Size> {
  protected:
    DisplayBoundsTest() {
        const fw::Size display = GetParam();
        settings.device = {"linux", "desktop", "00:11:22:33:44:55", display.width, display.height};
        renderer = std::make_unique<fw::QtRenderer>(
            ui, fw::RendererOptions{.scale = 0.5,
                                    .display = display,
                                    .resourceRoot = QUENLIO_TEST_SOURCE_ROOT,
                                    .scanner = &scanner});
        renderer->show();
    }
    ~DisplayBoundsTest() override {
        renderer.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void settle() {
        for (auto w = transport.waiting(); !w.empty(); w = transport.waiting())
            respond(w.front(), 200, "{}");
        runPending();
        renderer->syncNow();
    }
    // The views of the top window that reach out of the view around them (a pixel of slack),
    // where they would be cut off or run into the next one. Labels are let be: a few reach past
    // their view by design on every display (a login name centred in a frame from far above, the
    // short-name line right-aligned in a frame wider than the view), their text inside it.
    void expectAllFit(const std::string& screen) {
        settle();
        const fw::View& top = *ui.openWindows().back();
        std::vector<std::string> out;
        const std::function<void(const fw::View&)> walk = [&](const fw::View& v) {
            QWidget* around = renderer->widgetFor(v);
            for (const fw::ViewPtr& child : v.children()) {
                QWidget* w = renderer->widgetFor(*child);
                if (!w || !around) continue;
                if (child->kind() != fw::ViewKind::Label &&
                    !around->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
                    out.push_back(child->name());
                walk(*child);
            }
        };
        walk(top);
        EXPECT_TRUE(out.empty()) << screen << ": " << joined(out);
    }
    static std::string joined(const std::vector<std::string>& names) {
        std::string all;
        for (const auto& n : names) all += (all.empty() ? "" : " ") + n;
        return all;
    }

    std::unique_ptr<fw::QtRenderer> renderer;
};

TEST_P(DisplayBoundsTest, EveryViewOfEveryScreenFits) {
    start();
    expectAllFit("activation");
    type("scanAPIText", "KEY");
    tap("scanAPIPair");
    respond(
        requestCount() - 1, 200,
        nlohmann::json{{"Rest-Key", kApiKey}, {"Secret", kSecret}, {"Rights", {{"trade", true}}}}
            .dump());
    expectAllFit("PIN setup");
    type("savePasswordPass", "1234");
    type("savePasswordPass_", "1234");
    tap("savePasswordNow");
    respond(requestCount() - 1, 200, nlohmann::json{{"error", "Invalid"}}.dump());
    ui.choose(0);
    expectAllFit("login");
    tap("changeNow");
    expectAllFit("profiles");
    tap("createNew");
    expectAllFit("activation again");
}

TEST_P(DisplayBoundsTest, ThePinChangeFits) {
    seedProfile();
    start();
    tap("editNow");
    expectAllFit("PIN change");
}

TEST_P(DisplayBoundsTest, EveryViewOfEveryLoggedInScreenFits) {
    logIn(infoAnswer({"get_info", "trade", "withdraw", "deposit", "merchant"}));
    const std::pair<const char*, std::vector<const char*>> screens[] = {
        {"homeLink", {}},
        {"buyLink", {}},
        {"sellLink", {}},
        {"withdrawLink", {"transferInLink", "transferRedeemLink", "transferOutLink"}},
        {"voucherLink", {"createOtherVoucherLink", "redeemVoucherLink"}},
        {"merchantLink", {"createMerchantLink"}},
        {"historyLink", {"otherLink"}},
        {"depthLink", {}},
        {"liveLink", {}},
    };
    for (const auto& [link, tabs] : screens) {
        tap(link);
        expectAllFit(link);
        for (const char* tab : tabs) {
            tap(tab);
            expectAllFit(std::string(link) + " " + tab);
        }
    }
    tap("flagUser");
    expectAllFit("wallets");
    tap("currencyCloser");
    app->qrWindows->showQR("ZVX-BTC-8KQ2-MW4T-P7RA");
    expectAllFit("QR window");
}

INSTANTIATE_TEST_SUITE_P(TheEndsOfTheRange, DisplayBoundsTest,
                         ::testing::Values(fw::Size{320, 480}, fw::Size{320, 2048},
                                           fw::Size{1024, 1536}, fw::Size{1024, 2048}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

}  // namespace
}  // namespace quenlio::testing
