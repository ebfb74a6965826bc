#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/flow_fixture.h"

namespace quenlio::testing {

// A flow test that starts logged in. The store is seeded with an active profile ("api" holds
// kApiKey, "secret" holds kSecret sealed under the PIN); the login types the PIN, taps the
// login button and answers the account-information request with `info`. The refresh chain's
// requests that follow are left for the test to answer.
class LoginFlowTest : public FlowTest {
  protected:
    // Seeds the active profile only; call before start().
    void seedProfile(const std::string& pin = "1234");
    // Seeds, starts the app and logs in.
    void logIn(const nlohmann::json& info, const std::string& pin = "1234");

    // An account-information answer: the rights listed, the login name and the trade fee.
    static nlohmann::json infoAnswer(const std::vector<std::string>& rights,
                                     const std::string& login = "alice",
                                     const std::string& fee = "0.6");
};

}  // namespace quenlio::testing
