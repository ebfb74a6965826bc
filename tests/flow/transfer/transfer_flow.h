#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/main_window.h"
#include "app/screens/withdraw_window.h"
#include "tests/support/login.h"

namespace quenlio::testing {

// Logged in, with the login's refresh chain answered; every request that a test then sees is
// one it caused, counted from 0. Requests of the Transfer view itself are left for the test.
class TransferFlow : public LoginFlowTest {
  protected:
    static constexpr const char* kAddress = "1BoatSLRHtKNngkdXEeobR76b53LETtpyT";

    void logIn(const std::vector<std::string>& rights = {"withdraw", "deposit", "get_info"},
               const std::string& currency = "") {
        if (!currency.empty()) store.set("alice.currency", currency);
        LoginFlowTest::logIn(infoAnswer(rights));
        answerRefreshChain();
        ASSERT_TRUE(ui.isOpen(app->mainWindow->mainWindow));
        base_ = FlowTest::requestCount();
        nonceBase_ = std::stoull(store.get("nonce").value_or("0"));
    }
    // Opens the Transfer view through the bottom menu.
    void openTransfer() { tap("withdrawLink"); }

    // The refresh chain (ticker, info, orders) answered until it has nothing more to ask.
    void answerRefreshChain() {
        for (bool more = true; more;) {
            more = false;
            for (const std::size_t i : transport.waiting()) {
                const std::string p = path(FlowTest::request(i));
                nlohmann::json answer;
                if (p == "/api/0/info.php")
                    answer = {{"Login", "alice"}};
                else if (p.starts_with("/api/1/"))
                    answer = {{"result", "success"}, {"return", nlohmann::json::object()}};
                else if (p == "/api/0/getOrders.php")
                    answer = {{"orders", nlohmann::json::array()}};
                else
                    continue;
                FlowTest::respond(i, 200, answer.dump());
                more = true;
                break;
            }
        }
    }

    std::size_t requestCount() const { return FlowTest::requestCount() - base_; }
    const fw::HttpRequest& request(std::size_t i) const { return FlowTest::request(base_ + i); }
    using FlowTest::respond;
    void respond(std::size_t i, int status, const std::string& body) {
        FlowTest::respond(base_ + i, status, body);
    }
    using FlowTest::fail;
    void fail(std::size_t i) { transport.fail(base_ + i, "The request timed out."); }
    std::string body(std::size_t i) const { return request(i).body.value_or("<none>"); }
    // "nonce=" and the k-th nonce drawn since the login.
    std::string nonce(unsigned k) const { return "nonce=" + std::to_string(nonceBase_ + k); }
    std::string storedNonce() const { return store.get("nonce").value_or(""); }

    std::string background(const std::string& name) {
        return view(name).style().backgroundImage.value_or("");
    }
    bool indicatorShown() const { return ui.indicator().visible(); }
    std::string busyMessage() const { return ui.indicator().message(); }
    std::vector<std::string> scripts(const std::string& name) { return view(name).scripts(); }

    // The top alert's title and message, "" when none is open.
    std::string alertTitle() const { return alert() ? alert()->title : ""; }
    std::string alertMessage() const { return alert() ? alert()->message : ""; }

  private:
    std::size_t base_ = 0;
    unsigned long long nonceBase_ = 0;
};

}  // namespace quenlio::testing
