/*
 * Checks the local-time date helpers. stringDate turns seconds since the epoch, or a number text,
 * into a two-digit-year date and time with the seconds dropped. dateFormat expands the tokens of a
 * mask. Each test runs under the LocalTime fixture, which switches the process time zone through
 * TZ and tzset, so each expected text holds only for the zone its case names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/formatting.h"
#include "include/date_format.h"

namespace {

// Each test sets the device's time zone through TZ and gets the old one back afterwards.
class LocalTime : public ::testing::Test {
  protected:
    // Keeps TZ as it was found so TearDown can put it back. An unset TZ leaves saved_ empty, and
    // TearDown then unsets TZ instead of setting it to some value.
    void SetUp() override {
        if (const char* zone = std::getenv("TZ")) saved_ = zone;
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // tzset makes the C library read TZ again; without it, the next test's conversions could
        // still use the zone set here.
        tzset();
    }
    // In a POSIX zone text the offset counts hours west of UTC, so EAST-1 is one hour ahead of UTC
    // and WEST5 is five hours behind.
    static void useZone(const char* posixZone) {
        setenv("TZ", posixZone, 1);
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

// The seconds are dropped toward the earlier minute: 59.999 still reads 00:00, and -0.5 falls into
// the last minute of 1969 rather than rounding to 00:00.
TEST_F(LocalTime, StringDateDropsSecondsInTheLocalZone) {
    struct {
        const char* zone;
        double seconds;
        const char* text;
    } const cases[] = {
        {"UTC0", 0, "01/01/70 00:00"},
        {"UTC0", 59, "01/01/70 00:00"},
        {"UTC0", 59.999, "01/01/70 00:00"},
        {"UTC0", 60, "01/01/70 00:01"},
        {"UTC0", -0.5, "12/31/69 23:59"},
        {"UTC0", 946684799, "12/31/99 23:59"},
        {"UTC0", 1700000000, "11/14/23 22:13"},
        {"UTC0", 253402300800, "01/01/000 00:00"},  // year 10000: the digits from the third on
        {"EAST-1", 0, "01/01/70 01:00"},            // one hour east of UTC
        {"WEST5", 0, "12/31/69 19:00"},
    };
    // The zone changes from case to case, so useZone runs before each conversion.
    for (const auto& c : cases) {
        useZone(c.zone);
        EXPECT_EQ(stringDate(c.seconds), c.text) << c.zone << " " << c.seconds;
    }
}

// Blanks around the number are accepted, and an empty text reads as zero seconds.
TEST_F(LocalTime, StringDateReadsANumberText) {
    useZone("UTC0");
    EXPECT_EQ(stringDate(std::string_view("60")), "01/01/70 00:01");
    EXPECT_EQ(stringDate(std::string_view(" 1700000000 ")), "11/14/23 22:13");
    EXPECT_EQ(stringDate(std::string_view("")), "01/01/70 00:00");
}

// A clock time, NaN and a value too large for a date all throw invalid_argument instead of
// producing text.
TEST_F(LocalTime, StringDateFailsForWhatIsNoTime) {
    useZone("UTC0");
    EXPECT_THROW(stringDate(std::string_view("abc")), std::invalid_argument);
    EXPECT_THROW(stringDate(std::string_view("12:30")), std::invalid_argument);
    EXPECT_THROW(stringDate(std::nan("")), std::invalid_argument);
    EXPECT_THROW(stringDate(1e300), std::invalid_argument);
}

TEST_F(LocalTime, DateFormatWritesTheMaskTokens) {
    useZone("UTC0");
    const std::time_t evening = 1700000000 + 5;  // 2023-11-14 22:13:25
    // Twenty-two hours earlier is 00:13:25 on the same day, so unpadded H writes 0 while the
    // 12-hour h and hh write midnight as 12.
    const std::time_t morning = 1700000000 - 22 * 3600 + 5;
    EXPECT_EQ(dateFormat(evening, "yyyy-mm-dd HH:MM:ss"), "2023-11-14 22:13:25");
    EXPECT_EQ(dateFormat(morning, "d/m/yy H:M:s h hh"), "14/11/23 0:13:25 12 12");
    // Quoted parts are copied without their quotes, h turns hour 22 into 10, and x, which is no
    // token, passes through as written.
    EXPECT_EQ(dateFormat(evening, "'at' h \"o'clock\" x"), "at 10 o'clock x");
}

}  // namespace
