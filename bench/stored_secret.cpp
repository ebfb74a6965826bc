// Sealing and opening the stored API secret under a PIN (the PIN setup and every login).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "include/aes.h"

namespace {

// An API secret as the exchange hands it out: Base64 of 64 bytes.
const std::u16string kSecret =
    u"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8wMTIzNDU2Nzg5Ojs8PT4/QA==";
const std::u16string kPin = u"1234";

void BM_StoredSecretEncrypt(benchmark::State& state) {
    for (auto _ : state) {
        std::string sealed = Aes::Ctr::encrypt(kSecret, kPin, 128);
        benchmark::DoNotOptimize(sealed);
    }
}
BENCHMARK(BM_StoredSecretEncrypt);

void BM_StoredSecretDecrypt(benchmark::State& state) {
    const std::string sealed = Aes::Ctr::encrypt(kSecret, kPin, 128);
    for (auto _ : state) {
        std::u16string opened = Aes::Ctr::decrypt(sealed, kPin, 128);
        benchmark::DoNotOptimize(opened);
    }
}
BENCHMARK(BM_StoredSecretDecrypt);

// The floor: OpenSSL's own AES-128-CTR over as many bytes as the secret, key set-up included.
// The container adds the PIN key (one more block), Base64 and the text coding around it.
void BM_Aes128CtrFloor(benchmark::State& state) {
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const unsigned char counter[16] = {};
    std::vector<unsigned char> bytes(kSecret.size()), out(kSecret.size());
    for (auto _ : state) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int length = 0;
        EVP_EncryptInit_ex(context, EVP_aes_128_ctr(), nullptr, key, counter);
        EVP_EncryptUpdate(context, out.data(), &length, bytes.data(),
                          static_cast<int>(bytes.size()));
        EVP_CIPHER_CTX_free(context);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Aes128CtrFloor);

}  // namespace
