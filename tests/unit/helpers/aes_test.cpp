#include <gtest/gtest.h>

#include <string>

#include "include/aes.h"
#include "tests/unit/helpers/bytes.h"

namespace {

using Aes::Block;
using Aes::Ctr::Entropy;

Block blockFromHex(std::string_view hex) {
    const std::string bytes = fromHex(hex);
    Block block{};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

Entropy fixedEntropy(std::int64_t milliseconds, std::uint16_t random) {
    return Entropy{[=] { return milliseconds; }, [=] { return random; }};
}

std::size_t storedLength(std::size_t encodedBytes) {
    return 4 * ((encodedBytes + 8 + 2) / 3);
}

// FIPS-197, appendix B (the cipher example) and appendix C.1 (AES-128 example vector).
TEST(AesCipher, MatchesFips197Examples) {
    struct {
        const char* key;
        const char* input;
        const char* output;
    } const cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
    };
    for (const auto& c : cases) {
        const Aes::KeySchedule schedule = Aes::keyExpansion(blockFromHex(c.key));
        EXPECT_EQ(toHex(Aes::cipher(blockFromHex(c.input), schedule)), c.output) << c.key;
    }
}

TEST(PinKey, IsThePinEncryptedUnderItselfZeroFilled) {
    EXPECT_EQ(toHex(Aes::Ctr::pinKey(u"1234")), "8d75afc5f2dd21a25f09bee3bd431e6e");
    // Zero-filling means a trailing NUL changes nothing, and there is no salt or device value.
    EXPECT_EQ(Aes::Ctr::pinKey(std::u16string(u"1234\0", 5)), Aes::Ctr::pinKey(u"1234"));
    EXPECT_NE(Aes::Ctr::pinKey(u"12345"), Aes::Ctr::pinKey(u"1234"));
}

// Only the first 16 encoded bytes count: a character from U+0800 takes three of them, and a
// character outside the BMP six (two surrogates of three bytes each).
TEST(PinKey, PinsAgreeingInTheirFirst16BytesShareTheKey) {
    struct {
        const char16_t* a;
        const char16_t* b;
        bool same;
    } const cases[] = {
        {u"1234567890123456", u"1234567890123456789", true},
        {u"1234567890123456", u"1234567890123457", false},
        {u"€€€€€€", u"€€€€€₤", true},  // 16th byte is the first of the sixth character
        {u"€€€€€€", u"€€€€€a", false},
        {u"😀😀😀", u"😀😀😁", true},  // the third emoji's 5th and 6th bytes fall outside
        {u"😀😀😀", u"😀😀é", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Aes::Ctr::pinKey(c.a) == Aes::Ctr::pinKey(c.b), c.same);
    }
    const std::string stored = Aes::Ctr::encrypt(u"secret", u"😀😀😀", 128);
    EXPECT_EQ(Aes::Ctr::decrypt(stored, u"😀😀😁", 128), u"secret");
}

// Containers computed independently; each must come out byte for byte and open again.
TEST(Container, MatchesKnownAnswers) {
    struct {
        const char16_t* plaintext;
        const char16_t* pin;
        std::int64_t milliseconds;
        std::uint16_t random;
        const char* stored;
    } const cases[] = {
        {u"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8wMTIzNDU2Nzg5Ojs8PT4/"
         u"QA==",
         u"1234", 1386000000123, 4660,
         "ewA0EoCunFI6LvOkJ0Btu3HgRI4HTkR/DksExwwrhKYrHpPybuzoBuy7AuBHJV0oOkQNNq/7JfsIviSASvbxUxZs"
         "u2tABozlalExLL0t86ufYTlKA7J4tpnvsS9Yv+pW"},
        {u"", u"9999", 1386000000999, 0, "5wMAAICunFI="},
        {u"grüße €😀", u"pässwörd", 1700000000500, 65534, "9AH+/wDxU2VsgY97ACofaxxVzPyIzKeeqg=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            Aes::Ctr::encrypt(c.plaintext, c.pin, 128, fixedEntropy(c.milliseconds, c.random)),
            c.stored);
        EXPECT_EQ(Aes::Ctr::decrypt(c.stored, c.pin, 128), c.plaintext) << c.stored;
    }
}

// Bytes 0-7: milliseconds mod 1000 and the random number little-endian, then the low 32 bits
// of the seconds little-endian.
TEST(Container, PrefixLayout) {
    struct {
        std::int64_t milliseconds;
        std::uint16_t random;
        const char* prefix;
    } const cases[] = {
        {1386000000123, 0x1234, "7b00341280ae9c52"},
        {1386000000999, 0, "e703000080ae9c52"},  // byte 1 never exceeds 3
        {(0x100000005LL * 1000) + 7, 0xFFFE, "0700feff05000000"},
    };
    for (const auto& c : cases) {
        const std::string stored =
            Aes::Ctr::encrypt(u"x", u"1234", 128, fixedEntropy(c.milliseconds, c.random));
        EXPECT_EQ(toHex(Base64::decode(stored).substr(0, 8)), c.prefix);
    }
}

TEST(Container, RoundTripsAndHasTheStoredLength) {
    const std::u16string plaintexts[] = {
        u"",
        u"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=",
        u"äöü ß é",
        u"€ 日本語 ₿",
        u"😀 𝄞 a\U0010FFFF",
        std::u16string(u"lone \xD800 and \xDC00 halves"),
        std::u16string(1000, u'€'),
    };
    for (const auto& plaintext : plaintexts) {
        const std::string stored = Aes::Ctr::encrypt(plaintext, u"4711", 128);
        EXPECT_EQ(stored.size(), storedLength(Utf8::encode(plaintext).size()));
        EXPECT_EQ(Aes::Ctr::decrypt(stored, u"4711", 128), plaintext);
    }
    const std::string forty = Aes::Ctr::encrypt(std::u16string(40, u'k'), u"4711", 128);
    EXPECT_EQ(forty.size(), 64u);
    EXPECT_EQ(forty.find('='), std::string::npos);
}

TEST(Container, EachEncryptionDiffersAndEachOpens) {
    const std::string first = Aes::Ctr::encrypt(u"secret", u"1234", 128, fixedEntropy(5000, 1));
    const std::string second = Aes::Ctr::encrypt(u"secret", u"1234", 128, fixedEntropy(5000, 2));
    EXPECT_NE(first, second);
    EXPECT_EQ(Aes::Ctr::decrypt(first, u"1234", 128), u"secret");
    EXPECT_EQ(Aes::Ctr::decrypt(second, u"1234", 128), u"secret");
}

TEST(Container, EmptyPlaintextOpensEmptyUnderAnyPin) {
    const std::string stored = Aes::Ctr::encrypt(u"", u"1234", 128);
    EXPECT_EQ(stored.size(), 12u);
    EXPECT_EQ(stored.back(), '=');
    EXPECT_EQ(Aes::Ctr::decrypt(stored, u"0000", 128), u"");
}

TEST(Container, WrongPinGivesOtherTextWithoutError) {
    const std::u16string secret = u"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
    const std::string stored = Aes::Ctr::encrypt(secret, u"1234", 128);
    const std::u16string opened = Aes::Ctr::decrypt(stored, u"1235", 128);
    EXPECT_NE(opened, secret);
    EXPECT_LE(opened.size(), Base64::decode(stored).size() - 8);
}

TEST(Container, OnlyTheKeySizeOf128IsSupported) {
    EXPECT_EQ(Aes::Ctr::encrypt(u"secret", u"1234", 256), "");
    EXPECT_EQ(Aes::Ctr::decrypt(Aes::Ctr::encrypt(u"secret", u"1234", 128), u"1234", 192), u"");
}

// Block numbers are big-endian in bytes 8-15, behind the unchanged nonce.
TEST(CounterBlock, NumbersBlocksBigEndianBehindTheNonce) {
    const Aes::Ctr::Nonce nonce = Aes::Ctr::makeNonce(1386000000123, 0x1234);
    EXPECT_EQ(toHex(Aes::Ctr::counterBlock(nonce, 0)), "7b00341280ae9c520000000000000000");
    EXPECT_EQ(toHex(Aes::Ctr::counterBlock(nonce, 1)), "7b00341280ae9c520000000000000001");
    EXPECT_EQ(toHex(Aes::Ctr::counterBlock(nonce, 256)), "7b00341280ae9c520000000000000100");
}

TEST(Utf8Coder, EncodesEachCodeUnitOnItsOwn) {
    struct {
        std::u16string text;
        const char* hex;
    } const cases[] = {
        {u"A", "41"},
        {u"\u007F\u0080", "7fc280"},
        {u"é", "c3a9"},
        {u"\u07FF\u0800", "dfbfe0a080"},
        {u"€", "e282ac"},
        {u"😀", "eda0bdedb880"},  // six bytes, not UTF-8's four
        {std::u16string(1, u'\xDC00'), "edb080"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(Utf8::encode(c.text)), c.hex);
        EXPECT_EQ(Utf8::decode(Utf8::encode(c.text)), c.text) << c.hex;
    }
}

// What a wrong PIN can produce: nothing is rejected, unpaired bytes keep their value, and the
// pair pass runs over what the triple pass made.
TEST(Utf8Coder, DecodesMalformedBytesLeniently) {
    struct {
        const char* hex;
        std::u16string text;
    } const cases[] = {
        {"80", u"\u0080"},
        {"ff41",
         u"\u00FF"
         u"A"},
        {"f09f9880", u"\u00F0\u009F\u0098\u0080"},  // four-byte UTF-8 is not joined
        {"c080", std::u16string(1, u'\0')},         // over-long forms pass
        {"e282", u"\u00E2\u0082"},                  // a cut-off group stays bytes
        {"e08381a9", u"i"},                         // E0 83 81 -> U+00C1, then C1 A9 -> "i"
        {"c3e08280", u"\u00C0"},                    // E0 82 80 -> U+0080 completes the C3 pair
        {"e282acac", u"€\u00AC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8::decode(fromHex(c.hex)), c.text) << c.hex;
    }
}

}  // namespace
