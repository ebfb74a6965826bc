#pragma once

#include <string>
#include <vector>

#include "tests/flow/start/start_test.h"
#include "tests/support/fault_switch_store.h"

namespace quenlio::testing {

// The start window's flows on a store whose writes the test can make fail (`disk`), with the
// exchange answered as alice's trading account.
class StoredStateFlow : public StartTest {
  protected:
    // Like start(), on `disk`.
    void startOnDisk();
    // Seeds alice's active profile under `pin` (with her saved copy when `saved`), starts on
    // `disk`, logs in and answers every request that follows, so the logged-in window is open.
    void logInOnDisk(bool saved = true, const std::string& pin = "1234");
    // Seeds alice's saved profile under "1234", starts on `disk` and fills the PIN change view
    // for the new PIN "5678".
    void fillPinChange();
    // Answers every waiting request as the exchange would for alice.
    void answerAll();

    // The alert a failed write shows, the indicator hidden and no request sent since `sent`.
    void expectNotSaved(std::size_t sent, const std::string& what = "The request counter");

    static nlohmann::json aliceInfo();

    FaultSwitchStore disk{store};
};

}  // namespace quenlio::testing
