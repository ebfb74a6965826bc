/*
 * Checks the pay tab of the merchant view. The lookup goes to merchantInvoice.php unsigned, with
 * the invoice page prefix removed and the id percent-encoded. Its answer becomes a confirmation
 * alert whose pay button sends a signed merchantInvoicePay.php request with the looked-up id and
 * amount. A paid answer alerts and reloads the ticker. Errors, transport failures and scanner
 * results are covered too.
 */
#include "tests/flow/merchant/merchant_flow.h"

namespace quenlio::testing {
namespace {

using nlohmann::json;

// Text typed into payId and the uuid value it must become in the request body.
struct IdCase {
    std::string typed;
    std::string uuid;  // as on the wire
};
void PrintTo(const IdCase& c, std::ostream* os) {
    *os << '"' << c.typed << '"';
}

class InvoiceId : public MerchantFlow, public ::testing::WithParamInterface<IdCase> {};

// The lookup carries no key, no signature and no nonce: the stored counter is unchanged. The field
// keeps the text as typed.
TEST_P(InvoiceId, LookupSendsTheIdWithoutThePagePrefixUnsigned) {
    openMerchant();
    const std::string before = nonceProperty();
    type("payId", GetParam().typed);
    idleFor();
    tap("payNow");
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(path(request(0)), "/api/0/merchantInvoice.php");
    EXPECT_EQ(body(0), "uuid=" + GetParam().uuid);
    EXPECT_EQ(header(request(0), "Rest-Key"), "");
    EXPECT_EQ(header(request(0), "Rest-Sign"), "");
    EXPECT_EQ(nonceProperty(), before);
    EXPECT_EQ(busyMessage(), "Retrieving Invoice");
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(text("payId"), GetParam().typed);
    expectTimerNotRestarted();
}

// Only the first occurrence of the exact HTTPS page prefix is removed, and the rest is
// percent-encoded. An http address, another host, or a second copy of the prefix stays in the id.
// A literal "%" is encoded again as %25, so "A%20B" becomes A%2520B.
INSTANTIATE_TEST_SUITE_P(
    Merchant, InvoiceId,
    ::testing::Values(IdCase{kInvoiceId, kInvoiceId}, IdCase{kInvoicePage + kInvoiceId, kInvoiceId},
                      // Only the exchange's own address over HTTPS is a prefix.
                      IdCase{"http://exchange.test/users/invoice/X",
                             "http%3A%2F%2Fexchange.test%2Fusers%2Finvoice%2FX"},
                      IdCase{"https://shop.test/users/invoice/X",
                             "https%3A%2F%2Fshop.test%2Fusers%2Finvoice%2FX"},
                      // The first occurrence, wherever it stands.
                      IdCase{"see " + kInvoicePage + "X", "see%20X"},
                      IdCase{kInvoicePage + kInvoicePage,
                             "https%3A%2F%2Fexchange.test%2Fusers%2Finvoice%2F"},
                      // The prefix alone is not empty: the lookup goes with an empty id.
                      IdCase{kInvoicePage, ""}, IdCase{"A%20B", "A%2520B"}));

// With nothing typed, no request is sent and no indicator is shown.
TEST_F(MerchantFlow, EmptyIdLooksNothingUp) {
    openMerchant();
    tap("payNow");
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_FALSE(indicatorShown());
}

// Merchant and description reach the confirmation with their tags kept. The pay button caption
// repeats the amount and currency, and "Cancel" sits at index 1.
TEST_F(MerchantFlow, ConfirmationShowsTheInvoiceAsReceived) {
    openMerchant();
    type("payId", kInvoiceId);
    tap("payNow");
    respondJson(invoice("<b>Dave</b>", "Two <i>coffees</i>", "0.05", "BTC"));
    EXPECT_FALSE(indicatorShown());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title, "Invoice from <b>Dave</b>");
    EXPECT_EQ(alert()->message, "For Two <i>coffees</i>\n\nTotal - 0.05 BTC");
    EXPECT_EQ(alert()->buttons, (std::vector<std::string>{"Pay 0.05 BTC", "Cancel"}));
    EXPECT_EQ(alert()->cancelIndex, 1);
}

// Cancelling sends nothing and draws no nonce.
TEST_F(MerchantFlow, CancelSendsNothingAndDrawsNoNonce) {
    openMerchant();
    type("payId", kInvoiceId);
    tap("payNow");
    respondJson(invoice());
    const std::string before = nonceProperty();
    choose("Cancel");
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(nonceProperty(), before);
    EXPECT_EQ(alert(), nullptr);
}

// The payment uses the id and amount of the lookup, not the field edited while it was in flight.
// "25.00000" is sent with its zeros, and invoiceX holds the payment request.
TEST_F(MerchantFlow, PaymentSendsTheLookedUpIdAndAmountEvenAfterTheFieldChanged) {
    openMerchant();
    type("payId", kInvoicePage + kInvoiceId);
    tap("payNow");
    type("payId", "something else");
    respondJson(invoice("Dave", "x", "25.00000", "USD"));
    idleFor();
    choose("Pay 25.00000 USD");
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_EQ(path(request(1)), "/api/0/merchantInvoicePay.php");
    EXPECT_EQ(body(1), nonce(1) + "&amount=25.00000&uuid=" + kInvoiceId);
    EXPECT_EQ(header(request(1), "Rest-Key"), kApiKey);
    EXPECT_EQ(header(request(1), "Rest-Sign"), app->signData(body(1)));
    EXPECT_EQ(busyMessage(), "Paying Invoice");
    EXPECT_TRUE(indicatorShown());
    EXPECT_EQ(app->merchantWindow->invoiceX->request().body, request(1).body);
    expectTimerNotRestarted();
}

// A numeric amount of 0.05 is sent as "0.05". The paid alert strips tags from the status and adds
// the transaction id, then the ticker is reloaded for the account's USD.
TEST_F(MerchantFlow, PaidInvoiceAlertsStrippedReloadsAndKeepsTheId) {
    openMerchant();
    type("payId", kInvoiceId);
    tap("payNow");
    respondJson(invoice("Dave", "x", 0.05, "BTC"));  // a number goes back in its shortest form
    choose(0);
    EXPECT_EQ(body(1), nonce(1) + "&amount=0.05&uuid=" + kInvoiceId);
    respondJson({{"status", "<b>Paid</b>"}, {"transaction_id", "T-42"}});
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"Invoice Paid: Paid\n\nTransaction ID\nT-42"});
    ASSERT_EQ(requestCount(), 3u);
    EXPECT_EQ(path(request(2)), "/api/1/BTCUSD/public/ticker");
    EXPECT_FALSE(indicatorShown());  // "Reloading" too
    EXPECT_EQ(text("payId"), kInvoiceId);
}

// Refusals show only the error, with tags stripped, even when other members come with it. A
// refused payment, started here through doPayment, triggers no reload.
TEST_F(MerchantFlow, RefusedLookupAndPaymentShowTheStrippedErrorOnly) {
    openMerchant();
    type("payId", "nope");
    tap("payNow");
    respondJson({{"error", "Unknown <b>invoice</b>"}, {"merchant", "Dave"}});
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"Error: Unknown invoice"});
    // Closes the first error alert so the next one is the only alert.
    ui.choose(0);

    app->merchantWindow->doPayment("paid-already", "1");
    respondJson({{"error", "Invoice already paid"}});
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"Error: Invoice already paid"});
    EXPECT_EQ(requestCount(), 2u);  // no refresh
    EXPECT_FALSE(indicatorShown());
}

// A 404 answer is dropped without an alert. A transport failure on the most recent request shows
// its message as an Error alert.
TEST_F(MerchantFlow, OtherStatusAndTransportFailure) {
    openMerchant();
    type("payId", "x");
    tap("payNow");
    tap("payNow");
    respond(0, 404, "<html>");
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(indicatorShown());
    transport.fail(FlowTest::requestCount() - 1, "Connection refused");
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"Error: Connection refused"});
}

// A scanned text and the id it must leave in payId.
struct ScanCase {
    std::string scanned;
    std::string id;
};
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << '"' << c.scanned << '"';
}

class InvoiceScan : public MerchantFlow, public ::testing::WithParamInterface<ScanCase> {};

// A scan only fills the field: no lookup is sent and the timer restarts.
TEST_P(InvoiceScan, PutsTheIdInTheFieldAndLooksNothingUp) {
    openMerchant();
    idleFor();
    tap("payScan");
    ASSERT_TRUE(scanner.answerText(GetParam().scanned));
    EXPECT_EQ(text("payId"), GetParam().id);
    EXPECT_EQ(requestCount(), 0u);
    expectTimerRestarted();
}

// The prefix is removed but the rest is not decoded, so "a%2Fb" stays as is. A bare id passes
// unchanged.
INSTANTIATE_TEST_SUITE_P(Merchant, InvoiceScan,
                         ::testing::Values(ScanCase{kInvoicePage + kInvoiceId, kInvoiceId},
                                           ScanCase{kInvoicePage + "a%2Fb", "a%2Fb"},
                                           ScanCase{"bare-id", "bare-id"}));

// A scanner error shows as an Error alert and leaves the field's text alone.
TEST_F(MerchantFlow, ScannerErrorAlerts) {
    openMerchant();
    type("payId", "kept");
    tap("payScan");
    scanner.answerError("device busy");
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"Error: device busy"});
    EXPECT_EQ(text("payId"), "kept");
}

}  // namespace
}  // namespace quenlio::testing
