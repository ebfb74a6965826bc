/*
 * Implements StartTest's helpers: seeding profiles, building and answering activation requests,
 * finding the current start view, and deriving expected secrets and signatures. The helpers build
 * on one another: reachPinSetup runs start() and then pairWith with a full-rights answer, and
 * pairWith answers whichever request was sent last.
 */
#include "tests/flow/start/start_test.h"

#include "app/stored_secret.h"
#include "include/base64.h"
#include "include/sha512.h"

namespace quenlio::testing {

void StartTest::seedSavedProfile(const std::string& pin) {
    seedProfile(pin);
    store.set("alice.api", kApiKey);
    // Copies the container that seedProfile stored, so the saved and active secrets are identical;
    // this needs seedProfile to have set "secret".
    store.set("alice.secret", *store.get("secret"));
}

nlohmann::json StartTest::activationAnswer(bool withdraw, bool trade, bool get_info, bool deposit) {
    return {
        {"Rest-Key", kApiKey},
        {"Secret", kSecret},
        {"Rights",
         {{"withdraw", withdraw}, {"trade", trade}, {"get_info", get_info}, {"deposit", deposit}}}};
}

void StartTest::pairWith(const nlohmann::json& answer) {
    type("scanAPIText", "ACTIVATION-KEY");
    tap("scanAPIPair");
    // requestCount() - 1 is the index of the pair request just sent.
    respond(requestCount() - 1, 200, answer.dump());
}

void StartTest::reachPinSetup() {
    start();
    pairWith(activationAnswer());
    ASSERT_EQ(startView(), "savePasswordView");
}

// Header children are skipped, and a second remaining child empties the result.
std::string StartTest::startView() {
    const auto& children = view("topWindow").children();
    std::string found;
    for (const auto& child : children) {
        if (child->name() == "topLogo" || child->name() == "topSubtitle") continue;
        if (!found.empty()) return {};
        found = child->name();
    }
    return found;
}

std::string StartTest::opened(const std::string& container, const std::string& pin) {
    return openSecret(container, pin);
}

std::string StartTest::signatureOf(const std::string& body) {
    // The HMAC key is the base64-decoded secret, and the raw digest is base64-encoded.
    return rstr2b64(rstr_hmac_sha512(base64_decode(kSecret), body));
}

}  // namespace quenlio::testing
