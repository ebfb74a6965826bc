#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/screens/home_window.h"
#include "app/screens/order_form.h"
#include "app/updates.h"
#include "tests/support/login.h"

namespace quenlio::testing {

// Exchange answers as the tests need them.
inline nlohmann::json tickerAnswer(const nlohmann::json& sell, const nlohmann::json& buy) {
    auto v = [](const nlohmann::json& x) { return nlohmann::json{{"value", x}}; };
    return {{"result", "success"},
            {"return",
             {{"high", v("130.5")},
              {"low", v("110")},
              {"vol", v(1234.5)},
              {"buy", v(buy)},
              {"sell", v(sell)},
              {"last", v("121")},
              {"vwap", v("119.75")}}}};
}
inline nlohmann::json ticker() {
    return tickerAnswer("120.5", "120.1");
}
inline nlohmann::json info(const std::string& btc = "1.5", const std::string& usd = "125.30") {
    return {{"Login", "alice"},
            {"Wallets",
             {{"BTC", {{"Balance", {{"value", btc}}}}}, {"USD", {{"Balance", {{"value", usd}}}}}}}};
}
inline nlohmann::json order(const nlohmann::json& oid, const nlohmann::json& type,
                            const nlohmann::json& status, const std::string& currency,
                            const nlohmann::json& amount, const nlohmann::json& price,
                            const nlohmann::json& date = 1363253160) {
    return {{"oid", oid},       {"type", type},   {"status", status}, {"currency", currency},
            {"amount", amount}, {"price", price}, {"date", date}};
}

// The logged-in window after a real login, with the login's own refresh answered, so every
// request a test sees (counted and indexed from 0 by requestCount/request/respond below) is one
// it caused, and nonce(k) is the k-th nonce drawn after the login.
class MainFlow : public LoginFlowTest {
  protected:
    void logIn(const std::vector<std::string>& rights = {"get_info", "trade"}) {
        logInWith(infoAnswer(rights));
    }
    void logInWith(const nlohmann::json& answer) {
        LoginFlowTest::logIn(answer);
        for (auto waiting = transport.waiting(); !waiting.empty(); waiting = transport.waiting()) {
            const auto& r = FlowTest::request(waiting.front());
            const std::string p = path(r);
            const nlohmann::json answer = p == "/api/0/info.php"   ? info()
                                          : p.ends_with("/ticker") ? ticker()
                                                                   : nlohmann::json::object();
            FlowTest::respond(waiting.front(), 200, answer.dump());
        }
        ASSERT_TRUE(windowOpen()) << "the login did not open the logged-in window";
        ASSERT_EQ(alert(), nullptr);
        base_ = FlowTest::requestCount();
        nonceBase_ = std::stoull(store.get("nonce").value_or("0"));
    }

    std::size_t requestCount() const { return FlowTest::requestCount() - base_; }
    const fw::HttpRequest& request(std::size_t i) const { return FlowTest::request(base_ + i); }
    using FlowTest::respond;
    void respond(std::size_t i, int status, const std::string& body) {
        FlowTest::respond(base_ + i, status, body);
    }
    std::string nonce(unsigned k) const { return "nonce=" + std::to_string(nonceBase_ + k); }

    // Idle-timer checks: the clock is moved into the idle period before an action; afterwards the
    // window must last exactly USER_TIMEOUT more if the action restarted the timer, or close when
    // the period begun before it ends if it did not.
    static constexpr std::int64_t kIdle = App::USER_TIMEOUT;
    static constexpr std::int64_t kIdleBefore = 200000;
    void idleFor(std::int64_t ms = kIdleBefore) { advance(ms); }
    void expectTimerRestarted() {
        advance(kIdle - 1);
        EXPECT_TRUE(windowOpen()) << "closed before USER_TIMEOUT had passed since the action";
        advance(1);
        EXPECT_FALSE(windowOpen()) << "still open USER_TIMEOUT after the action";
    }
    void expectTimerNotRestarted() {
        advance(kIdle - kIdleBefore - 1);
        EXPECT_TRUE(windowOpen());
        advance(1);
        EXPECT_FALSE(windowOpen()) << "the action restarted the idle timer";
    }

    bool windowOpen() const { return ui.isOpen(app->mainWindow->mainWindow); }
    bool indicatorShown() const { return ui.indicator().visible(); }
    std::string busyMessage() const { return ui.indicator().message(); }
    std::string background(const std::string& name) {
        return view(name).style().backgroundImage.value_or("");
    }
    std::string colour(const std::string& name) { return view(name).style().color.value_or(""); }
    bool inMenu(const std::string& name) { return app->mainMenu->mainMenu->has(ui.find(name)); }

    // Paths of the requests from `from` on.
    std::vector<std::string> paths(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < requestCount(); ++i) out.push_back(path(request(i)));
        return out;
    }
    std::string body(std::size_t i) const { return request(i).body.value_or("<none>"); }

  private:
    std::size_t base_ = 0;
    unsigned long long nonceBase_ = 0;
};

}  // namespace quenlio::testing
