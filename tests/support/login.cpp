/*
 * Seeds a profile into the store and drives the login window up to the answer to the
 * account-information request.
 */
#include "tests/support/login.h"

namespace quenlio::testing {

void LoginFlowTest::seedProfile(const std::string& pin) {
    store.set("api", kApiKey);
    store.set("secret", container(kSecret, pin));
}

void LoginFlowTest::logIn(const nlohmann::json& info, const std::string& pin) {
    seedProfile(pin);
    start();
    ASSERT_TRUE(shown("loginView")) << "the start window does not offer the login";
    type("loginPass", pin);
    tap("loginNow");
    ASSERT_GT(requestCount(), 0u) << "the login sent no request";
    // The login request is taken to be the last one sent, and the answer goes to that index.
    const std::size_t login = requestCount() - 1;
    ASSERT_EQ(path(request(login)), "/api/0/info.php");
    respond(login, 200, info.dump());
}

nlohmann::json LoginFlowTest::infoAnswer(const std::vector<std::string>& rights,
                                         const std::string& login, const std::string& fee) {
    // Wallets always hold fixed balances: 1.5 BTC and 250 USD.
    return {
        {"Rights", rights},
        {"Login", login},
        {"Trade_Fee", fee},
        {"Wallets",
         {{"BTC", {{"Balance", {{"value", "1.5"}}}}}, {"USD", {{"Balance", {{"value", "250"}}}}}}}};
}

}  // namespace quenlio::testing
