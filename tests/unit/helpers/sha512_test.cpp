#include <gtest/gtest.h>

#include <string>

#include "include/base64.h"
#include "include/sha512.h"
#include "tests/unit/helpers/bytes.h"

namespace {

struct MacCase {
    const char* name;
    std::string key;
    std::string data;
    const char* hex;
};

// RFC 4231, section 4: HMAC-SHA-512 test cases 1, 2, 3, 6 and 7 (6 and 7 use a key longer than
// the 128-byte block, which must be hashed first).
TEST(HmacSha512, MatchesRfc4231) {
    const MacCase cases[] = {
        {"case 1", std::string(20, '\x0b'), "Hi There",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
         "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
        {"case 2", "Jefe", "what do ya want for nothing?",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
         "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        {"case 3", std::string(20, '\xaa'), std::string(50, '\xdd'),
         "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39"
         "bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},
        {"case 6", std::string(131, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
         "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        {"case 7", std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. "
         "The key needs to be hashed before being used by the HMAC algorithm.",
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944"
         "b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(rstr_hmac_sha512(c.key, c.data)), c.hex) << c.name;
    }
}

// FIPS 180-2, appendix C: the one-block and the two-block example messages.
TEST(Sha512, MatchesFips180Examples) {
    EXPECT_EQ(toHex(rstr_sha512("abc")),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(toHex(rstr_sha512("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
                                "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu")),
              "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
              "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
}

TEST(Rstr2b64, WritesPaddedBase64WithoutLineBreaks) {
    EXPECT_EQ(rstr2b64(""), "");
    EXPECT_EQ(rstr2b64("\xff\xfe"), "//4=");
    EXPECT_EQ(rstr2b64(std::string(100, 'a')).find('\n'), std::string::npos);
}

// The request signature: Base64 of HMAC-SHA-512 over the body's bytes, keyed with the
// leniently decoded API secret.
std::string sign(std::string_view secret, std::string_view body) {
    return rstr2b64(rstr_hmac_sha512(base64_decode(str2rstr_utf8(secret)), str2rstr_utf8(body)));
}

constexpr const char* kSecret64 =
    "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8wMTIzNDU2Nzg5Ojs8PT4/QA==";

TEST(Signature, MatchesKnownAnswers) {
    struct {
        const char* secret;
        const char* body;
        const char* signature;
    } const cases[] = {
        {kSecret64, "nonce=42&price=120.50001&Currency=USD&amount=0.5",
         "kHqj9StP1ZDm+zw54W/DPT3UUEMk3WWCJuf8imM7FNNMnpCqV9gyq94VK7/1bQ5aeZk/fasb4V/"
         "KZ77J0IEBSw=="},
        {kSecret64, "group1=BTC&nonce=7&btca=1BoatSLRHtKNngkdXEeobR76b6zR9kcbBr&amount=0.01",
         "8EotevRrKQh8RKx4IUTOMDXu9mLfAxCW8FM3UbKOERJ0/"
         "J6fc2AjV59EBYxCWObyon52JRPN7kYT7ykzQxSZ6A=="},
        // Without its "=" the secret decodes to one more zero byte, which HMAC's zero-filling of
        // a short key makes irrelevant: both sign alike.
        {"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=", "nonce=1",
         "5jWNM2olmMawLoru256xO4m+TaG6VDSJ+QIH6VBicuNrELRnuxrnoO3bfZGUB3pYByyIw+B9iCtUEU5P7oC16A="
         "="},
        {"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA", "nonce=1",
         "5jWNM2olmMawLoru256xO4m+TaG6VDSJ+QIH6VBicuNrELRnuxrnoO3bfZGUB3pYByyIw+B9iCtUEU5P7oC16A="
         "="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(c.secret, c.body), c.signature) << c.secret << " / " << c.body;
    }
}

// A secret opened with a wrong PIN holds arbitrary characters; it still makes a key and a
// signature of the usual shape, and only the exchange can tell it is wrong.
TEST(Signature, IsAlways88CharactersEndingInPadding) {
    const std::string secrets[] = {"", "QQ", kSecret64, "line\nbreak\xc3\xa9\x01%",
                                   std::string(300, '/')};
    for (const auto& secret : secrets) {
        const std::string signature = sign(secret, "nonce=1");
        EXPECT_EQ(signature.size(), 88u) << secret;
        EXPECT_EQ(signature.substr(86), "==") << secret;
    }
    EXPECT_NE(sign("AQIDBAUGBwgJCgsM\nDQ4PEBESExQVFhcYGRobHB0eHyA=", "nonce=1"),
              sign("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=", "nonce=1"));
}

}  // namespace
