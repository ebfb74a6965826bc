#include "tests/flow/start/start_test.h"

namespace quenlio::testing {
namespace {

// After an activation, a PIN setup, a PIN change and a login, no stored value holds the
// secret, any large piece of it or a PIN in the clear.
TEST_F(StartTest, StoreNeverHoldsTheSecretInTheClear) {
    reachPinSetup();
    type("savePasswordPass", "1234");
    type("savePasswordPass_", "1234");
    tap("savePasswordNow");
    respondJson({{"error", "Invalid signature"}});  // first login refused
    choose("Return");
    tap("editNow");
    type("editPasswordPass", "1234");
    type("editPasswordPass_", "8642");
    type("editPasswordPass__", "8642");
    tap("editPasswordNow");
    respondJson(infoAnswer({"trade"}));
    choose("Return");
    type("loginPass", "8642");
    tap("loginNow");
    respondJson(infoAnswer({"trade", "get_info"}, "alice"));
    ASSERT_TRUE(store.has("alice.secret"));

    const std::string piece = kSecret.substr(10, 16);
    for (const std::string& key : store.keys()) {
        const std::string value = store.get(key).value_or("");
        EXPECT_EQ(value.find(piece), std::string::npos) << key;
        EXPECT_NE(value, "1234") << key;
        EXPECT_NE(value, "8642") << key;
    }
}

}  // namespace
}  // namespace quenlio::testing
