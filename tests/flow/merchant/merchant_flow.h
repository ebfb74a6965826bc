/*
 * Test fixture for the merchant screens, built on MainFlow. It logs in with every right and opens
 * the merchant view or its invoice tab. It also gives helpers that read the stored nonce, tell
 * which tab page is in the view, flatten alerts to "title: message" text, and build the JSON
 * answer of an invoice lookup.
 */
#pragma once

#include <string>
#include <vector>

#include "app/screens/merchant_window.h"
#include "tests/flow/main/main_flow.h"

namespace quenlio::testing {

// Page prefix that a typed or scanned invoice URL loses before its id is looked up.
inline const std::string kInvoicePage = "https://exchange.test/users/invoice/";
inline const std::string kInvoiceId = "6f1c2a9e-3b4d-4c8e-9a71-0d2e5f8b7c10";

// Logged in with every right and on the merchant view, unless a test logs in otherwise.
class MerchantFlow : public MainFlow {
  protected:
    // By default the login carries every right, so both tab labels work. Tests about rights pass
    // their own list.
    void openMerchant(const std::vector<std::string>& rights = {"get_info", "trade", "withdraw",
                                                                "deposit", "merchant"}) {
        logIn(rights);
        tap("merchantLink");
    }
    void openInvoiceTab() {
        openMerchant();
        tap("createMerchantLink");
    }
    // Empty when no nonce has been drawn yet, so tests can compare the value before and after a
    // step.
    std::string nonceProperty() { return store.get("nonce").value_or(""); }
    // The tab is read from which page is a child of merchantWindow. Both or neither being present
    // fails the expectation, and then reads as "Invoice".
    std::string shownTab() {
        const auto& m = *app->merchantWindow;
        const bool pay = m.merchantWindow->has(m.payMerchantWindow);
        const bool create = m.merchantWindow->has(m.createMerchantWindow);
        EXPECT_NE(pay, create) << "exactly one tab page must be in the view";
        return pay ? "Pay" : "Invoice";
    }
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> out;
        for (const auto& a : ui.alerts()) out.push_back(a.title + ": " + a.message);
        return out;
    }
    // Answer of a lookup. The value is JSON so that a test can pass a number as well as a string.
    static nlohmann::json invoice(const std::string& merchant = "Dave's Coffee",
                                  const std::string& description = "Two coffees",
                                  const nlohmann::json& value = "0.05",
                                  const std::string& currency = "BTC") {
        return {{"merchant", merchant},
                {"description", description},
                {"amount", {{"value", value}, {"currency", currency}}},
                {"status", "pending"}};
    }
};

}  // namespace quenlio::testing
