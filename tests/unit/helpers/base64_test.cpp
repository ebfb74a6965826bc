#include <gtest/gtest.h>

#include <string>

#include "include/aes.h"
#include "include/base64.h"
#include "tests/unit/helpers/bytes.h"

namespace {

using namespace std::string_literals;

TEST(Base64Decode, ReadsGroupsOfFour) {
    struct {
        const char* text;
        std::string bytes;
    } const cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},    // fourth character "=": two bytes
        {"TQ==", "M"},     // third character "=": one byte
        {"TQ=A", "M"},     // the third alone decides
        {"TWE", "Ma\0"s},  // a short last group is filled with "A", three bytes
        {"TQ", "M\0\0"s},
        {"T", "L\0\0"s},
        {"TQ==TWFu", "MMan"},  // reading goes on after a padded group
        {"//79", "\xff\xfe\xfd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(base64_decode(c.text)), toHex(c.bytes)) << c.text;
    }
}

// The decoder is group by group: a text decodes to its groups' results joined.
TEST(Base64Decode, WholeTextEqualsItsGroupsJoined) {
    const std::string text = "AQIDBA==BQY=Bwg";
    std::string joined;
    for (std::size_t i = 0; i < text.size(); i += 4) joined += base64_decode(text.substr(i, 4));
    EXPECT_EQ(toHex(base64_decode(text)), toHex(joined));
    EXPECT_EQ(toHex(base64_decode(text)), "010203040506070800");
}

// A character outside the alphabet spoils its own group and no other, and raises nothing.
TEST(Base64Decode, ForeignCharacterSpoilsOnlyItsGroup) {
    for (const char* text : {"TW\nuTWFu", "TW uTWFu", "TW\xc3uTWFu", "TW-uTWFu"}) {
        const std::string bytes = base64_decode(text);
        ASSERT_EQ(bytes.size(), 6u) << text;
        EXPECT_NE(bytes.substr(0, 3), "Man") << text;
        EXPECT_EQ(bytes.substr(3), "Man") << text;
    }
}

// RFC 4648, section 10, and bytes of 128 or more taken as they are.
TEST(ContainerBase64, MatchesRfc4648) {
    struct {
        std::string bytes;
        const char* text;
    } const cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\x00"s, "//4A"},
        {"\xe9", "6Q=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::encode(c.bytes), c.text) << c.text;
        EXPECT_EQ(toHex(Base64::decode(c.text)), toHex(c.bytes)) << c.text;
    }
}

}  // namespace
