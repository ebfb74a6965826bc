#pragma once

#include <string>
#include <vector>

#include "app/screens/voucher_window.h"
#include "tests/flow/main/main_flow.h"

namespace quenlio::testing {

inline const std::vector<std::string> kAllRights = {"get_info", "trade", "withdraw", "deposit",
                                                    "merchant"};

// Logged in with every right and on the Voucher view, unless a test logs in otherwise.
class VoucherFlow : public MainFlow {
  protected:
    void openVoucher(const std::vector<std::string>& rights = kAllRights) {
        logIn(rights);
        tap("voucherLink");
    }
    // Which of the three tab pages is in the view; exactly one must be.
    std::string shownPage() {
        std::string found;
        for (const char* page : {"voucherCreateBTC", "voucherCreateOther", "voucherRedeem"}) {
            if (app->voucherWindow->voucherWindow->has(ui.find(page))) {
                EXPECT_TRUE(found.empty()) << "two pages at once";
                found = page;
            }
        }
        return found;
    }
    std::string nonceProperty() { return store.get("nonce").value_or(""); }
    // Titles and messages of the open alerts, bottom to top.
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> out;
        for (const auto& a : ui.alerts()) out.push_back(a.title + ": " + a.message);
        return out;
    }
};

}  // namespace quenlio::testing
