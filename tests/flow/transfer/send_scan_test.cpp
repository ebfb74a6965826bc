/*
 * Checks how the Send tab's scan button splits decoded text between the address and amount fields.
 * Each parameterized run types "9" into the amount, taps scan, answers the pending capture with
 * one ScanCase text, and compares both fields. A run must send no request and raise no alert. A
 * separate test covers a capture that is busy, cancelled or fails.
 */
#include "tests/flow/transfer/transfer_flow.h"

namespace quenlio::testing {
namespace {

// A scanned text and what the two Send fields hold afterwards; the amount field held "9".
struct ScanCase {
    const char* scanned;
    const char* address;
    const char* amount;
};

class SendScan : public TransferFlow, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(SendScan, SplitsTheDecodedTextIntoAddressAndAmount) {
    logIn();
    openTransfer();
    type("withdrawAmount", "9");
    tap("withdrawRScan");
    ASSERT_TRUE(scanner.pending());
    scanner.answerText(GetParam().scanned);
    EXPECT_EQ(text("withdrawAddress"), GetParam().address);
    EXPECT_EQ(text("withdrawAmount"), GetParam().amount);
    EXPECT_EQ(requestCount(), 0u) << "a scan sends nothing";
    EXPECT_EQ(alert(), nullptr);
}

// The amount is taken from "?amount=" only when it is the first parameter. In the second case,
// label comes first, so "9" stays. An uppercase "BITCOIN:" is not removed, yet its amount is still
// taken. Percent-escapes are decoded before splitting, so "%3Famount%3D0.1%26x=1" gives 0.1. An
// empty amount empties the field. Both %uXXXX and %XX escapes decode in the last case.
INSTANTIATE_TEST_SUITE_P(
    Transfer, SendScan,
    ::testing::Values(ScanCase{"bitcoin:1BoatSLRHtKNngkdXEeobR76b53LETtpyT?amount=0.5&label=Shop",
                               "1BoatSLRHtKNngkdXEeobR76b53LETtpyT", "0.5"},
                      ScanCase{"bitcoin:1BoatSLRHtKNngkdXEeobR76b53LETtpyT?label=Shop&amount=0.5",
                               "1BoatSLRHtKNngkdXEeobR76b53LETtpyT", "9"},
                      ScanCase{"BITCOIN:1BoatSLRHtKNngkdXEeobR76b53LETtpyT?amount=2",
                               "BITCOIN:1BoatSLRHtKNngkdXEeobR76b53LETtpyT", "2"},
                      ScanCase{"bitcoin:1BoatSLRHtKNngkdXEeobR76b53LETtpyT%3Famount%3D0.1%26x=1",
                               "1BoatSLRHtKNngkdXEeobR76b53LETtpyT", "0.1"},
                      ScanCase{"1BoatSLRHtKNngkdXEeobR76b53LETtpyT",
                               "1BoatSLRHtKNngkdXEeobR76b53LETtpyT", "9"},
                      ScanCase{"bitcoin:bob?amount=", "bob", ""},
                      // Only the first scheme goes, wherever it stands; "+" and a lone "%" stay.
                      ScanCase{"pay bitcoin:bitcoin:a+b%?amount=1%2", "pay bitcoin:a+b%", "1%2"},
                      ScanCase{"%u0041%41bc", "AAbc", "9"}));

// A second tap while a capture is open alerts "device busy". Cancelling the open capture alerts
// nothing. A later scanner error alerts its message and leaves the typed address as it was.
TEST_F(TransferFlow, AScannerErrorIsShownAndTheFieldsStay) {
    logIn();
    openTransfer();
    type("withdrawAddress", "bob");
    tap("withdrawRScan");
    tap("withdrawRScan");  // a second capture while one is open
    EXPECT_EQ(alertTitle(), "Error");
    EXPECT_EQ(alertMessage(), "device busy");
    choose("Return");
    // Closes the first capture, which is still pending after the busy alert was dismissed.
    scanner.cancel();
    EXPECT_EQ(alert(), nullptr) << "a cancelled scan shows nothing";
    tap("withdrawRScan");
    scanner.answerError("No camera");
    EXPECT_EQ(alertMessage(), "No camera");
    EXPECT_EQ(text("withdrawAddress"), "bob");
}

}  // namespace
}  // namespace quenlio::testing
