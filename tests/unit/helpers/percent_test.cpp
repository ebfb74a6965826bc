/*
 * Checks the percent-encoding helpers. percentEncodeValue keeps letters, digits and -_.!~*'() and
 * escapes every other byte as %XX in upper-case hex. percentEncodePathSegment keeps only letters
 * and digits. percentDecodeScan undoes %XX and %uXXXX escapes in a scanned text.
 */
#include <gtest/gtest.h>

#include "app/percent.h"

namespace {

// Each UTF-8 byte is escaped on its own, so a multibyte character becomes one %XX group per byte.
TEST(PercentEncodeValue, KeepsOnlyUnreservedCharacters) {
    struct {
        const char* value;
        const char* encoded;
    } const cases[] = {
        {"a b&c=d!*'()~\xc3\xa9", "a%20b%26c%3Dd!*'()~%C3%A9"},
        {"120.50001", "120.50001"},
        {"1BoatSLRHtKNngkdXEeobR76b6zR9kcbBr", "1BoatSLRHtKNngkdXEeobR76b6zR9kcbBr"},
        {"-_.", "-_."},
        {"+/?#%\n", "%2B%2F%3F%23%25%0A"},
        {"\xe2\x82\xac", "%E2%82%AC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentEncodeValue(c.value), c.encoded) << c.value;
    }
}

// Even -, _, . and ~, which percentEncodeValue keeps, are escaped here.
TEST(PercentEncodePathSegment, KeepsOnlyLettersAndDigits) {
    EXPECT_EQ(percentEncodePathSegment("bob"), "bob");
    EXPECT_EQ(percentEncodePathSegment("a b-c_d.e~/\xc3\xa9"), "a%20b%2Dc%5Fd%2Ee%7E%2F%C3%A9");
}

// Each %XX gives the character with that code value rather than a raw byte, so the escaped bytes
// of one UTF-8 character come back as separate characters. Only a %u surrogate pair is joined into
// one character.
TEST(PercentDecodeScan, DecodesEscapesOneCodeUnitEach) {
    struct {
        const char* scanned;
        const char* decoded;
    } const cases[] = {
        {"%41", "A"},
        {"%u0041", "A"},
        {"%C3%A9", "\xc3\x83\xc2\xa9"},  // U+00C3 U+00A9: the bytes of a sequence are not joined
        {"%c3%a9", "\xc3\x83\xc2\xa9"},
        {"%u00e9", "\xc3\xa9"},
        {"%uD83D%uDE00", "\xf0\x9f\x98\x80"},  // a surrogate pair makes one character
        {"%uD83D", "\xed\xa0\xbd"},            // a lone surrogate, kept in its three-byte form
        {"a+b", "a+b"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz%", "%zz%"},
        {"%u004", "%u004"},
        {"%u41", "%u41"},
        {"%%41", "%A"},
        {"%2541", "%41"},  // decoded once only
        {"bitcoin:1Ab%3Famount%3D1", "bitcoin:1Ab?amount=1"},
        {"\xe2\x82\xac%20", "\xe2\x82\xac "},
    };
    // An escape that is short or holds non-hex digits stays as written, and a decoded result is
    // never decoded again, so %2541 gives %41.
    for (const auto& c : cases) {
        EXPECT_EQ(percentDecodeScan(c.scanned), c.decoded) << c.scanned;
    }
}

}  // namespace
