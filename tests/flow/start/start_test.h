#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/login.h"

namespace quenlio::testing {

// The start window's flows: activation, PIN setup, login, profiles and PIN change.
class StartTest : public LoginFlowTest {
  protected:
    // An activation answer granting the four rights as given.
    static nlohmann::json activationAnswer(bool withdraw = true, bool trade = true,
                                           bool get_info = true, bool deposit = true);
    // Types an activation key, taps the pair button and answers the request with `answer`.
    void pairWith(const nlohmann::json& answer);
    // From an empty store: activation answered, so the PIN setup view is shown.
    void reachPinSetup();
    // Seeds the active profile under `pin` and alice's saved copy of it; call before start().
    void seedSavedProfile(const std::string& pin = "1234");

    // The view the start window shows under its header; empty when it shows none or several.
    std::string startView();

    // What a stored container holds under a PIN.
    static std::string opened(const std::string& container, const std::string& pin);
    // The "Rest-Sign" that the exchange expects for a body signed with kSecret.
    static std::string signatureOf(const std::string& body);
};

}  // namespace quenlio::testing
