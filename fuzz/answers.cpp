// Every completion handler of the app on any answer body: the app in-process on a scripted
// transport, each operation started and every request it leads to answered with the input, and
// every alert answered with its first button (so "View QR", "Yes" and "Pay" lead on). Nothing may
// crash or read out of bounds (the sanitizers of the fuzz build watch), whatever the exchange
// sends, and once no request is in flight after an answer the busy indicator is hidden.
#include <memory>
#include <string>

#include "app/app.h"
#include "app/currency_view.h"
#include "app/exchange_request.h"
#include "app/scan_api_window.h"
#include "app/screens/depth_window.h"
#include "app/screens/history_window.h"
#include "app/screens/home_window.h"
#include "app/screens/merchant_window.h"
#include "app/screens/voucher_window.h"
#include "app/screens/withdraw_window.h"
#include "app/top_window.h"
#include "app/updates.h"
#include "framework/runtime/in_process_platform.h"
#include "fuzz/fuzz_check.h"  // fuzz::text

namespace {

bool jsonButNoObject(const std::string& body) {
    const auto answer = quenlio::parseAnswer(body);
    return answer && !answer->is_object();
}

struct World : fw::InProcessPlatform {
    World() {
        app = std::make_unique<quenlio::App>(platform);
        app->rights = {true, true, true, true, true};
        app->api = "key";
        app->secret = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
        app->makeSigningKey();
    }

    // Answers everything the last action led to with `body`, and every alert with its first
    // button, until the app is quiet (bounded: an answer may lead to further requests).
    void answerAll(const std::string& body) {
        for (int round = 0; round < 32; ++round) {
            queue.runPending();
            if (const auto waiting = transport.waiting(); !waiting.empty()) {
                transport.respond(waiting.front(), 200, body);
                queue.runPending();
                // Whatever the answer did or where its handler stopped, no busy message outlives
                // the requests that put it up.
                FUZZ_CHECK(transport.inFlight() > 0 || !ui.indicator().visible());
            } else if (ui.topAlert()) {
                // JSON that is no object is no answer: it runs no success steps and shows nothing.
                // Only the send confirmation can follow, from a short-name lookup's text answer.
                FUZZ_CHECK(!jsonButNoObject(body) || ui.topAlert()->title == "Send");
                ui.choose(0);
            } else {
                return;
            }
        }
    }

    void tap(const std::string& name) {
        if (auto v = ui.find(name)) ui.tap(*v);
    }
    void type(const std::string& name, const std::string& text) {
        if (auto v = ui.find(name)) ui.type(*v, text);
    }

    std::unique_ptr<quenlio::App> app;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(fuzz::text(data, size));
    World w;
    quenlio::App& app = *w.app;

    w.type("scanAPIText", "KEY");
    app.scanAPIWindow->doPairing();
    w.answerAll(body);
    w.store.set("api", "key");
    w.store.set("secret", "5wMAAICunFI=");
    app.topWindow->doLogin("9999");
    w.answerAll(body);

    app.updates->reloadAll(1);
    w.answerAll(body);
    app.updates->reloadAll(3);
    w.answerAll(body);
    w.type("buyAmount", "0.5");
    w.tap("buyNow");
    w.answerAll(body);
    w.tap("sellNow");
    w.answerAll(body);
    app.homeWindow->delete_order(1, 2);
    w.answerAll(body);

    app.depthWindow->getDepth();
    w.answerAll(body);
    app.historyWindow->getHistory("BTC");
    w.answerAll(body);
    app.historyWindow->getHistory(app.ourCurrency);
    w.answerAll(body);
    app.currencyView->initCurrency();
    w.answerAll(body);

    app.withdrawWindow->loadMyAddress();
    w.answerAll(body);
    w.type("withdrawAmount", "0.01");
    w.type("withdrawAddress", "carol");
    w.tap("withdrawNow");
    w.answerAll(body);
    w.type("withdrawAddress", "1BoatSLRHtKNngkdXEeobR76b6zR9kcbBr");
    w.tap("withdrawNow");
    w.answerAll(body);
    w.type("withdrawRedeemCode", "5KprivateKey");
    w.tap("withdrawRedeemNow");
    w.answerAll(body);

    app.voucherWindow->doVoucher("1", "BTC2CODE");
    w.answerAll(body);
    w.type("voucherCode", "CODE");
    app.voucherWindow->doVoucherRedeem();
    w.answerAll(body);

    w.type("payId", "invoice-id");
    app.merchantWindow->payClick();
    w.answerAll(body);
    app.merchantWindow->doPayment("invoice-id", "1");
    w.answerAll(body);
    app.merchantWindow->doInvoice("1", "coffee");
    w.answerAll(body);
    return 0;
}
