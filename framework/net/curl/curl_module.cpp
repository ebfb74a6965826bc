// The entry points of quenlio_curl, the module that carries libcurl.
#include <memory>
#include <type_traits>

#include "framework/net/curl/curl_engine.h"
#include "framework/net/curl/curl_entry.h"
#include "framework/net/curl/curl_trust.h"

// C linkage and default visibility keep these names unmangled and exported, so a loader can find
// them by the strings in curl_entry.h.
#define QUENLIO_ENTRY extern "C" __attribute__((visibility("default")))

QUENLIO_ENTRY fw::CurlTrust* quenlioPrepareCurl(const std::string& extraCaFile) {
    // The build fails if this definition ever stops matching the pointer type the loader casts it
    // to.
    static_assert(std::is_same_v<decltype(&quenlioPrepareCurl), fw::PrepareCurlFn>);
    fw::setUpCurlOnce();
    return new fw::CurlTrust(extraCaFile);
}

QUENLIO_ENTRY fw::HttpTransport* quenlioMakeCurlTransport(fw::CurlTrust* trust,
                                                          std::int64_t maxAnswerBytes,
                                                          std::int64_t maxHeaderBytes) {
    static_assert(std::is_same_v<decltype(&quenlioMakeCurlTransport), fw::MakeCurlTransportFn>);
    // Owned before the set-up check, so `trust` is freed even when null is returned.
    std::unique_ptr<fw::CurlTrust> owned(trust);
    // The global set-up runs once per process; every call gets that first result.
    if (!fw::setUpCurlOnce()) return nullptr;
    return new fw::CurlEngine(std::move(owned), fw::AnswerBounds{maxAnswerBytes, maxHeaderBytes});
}

QUENLIO_ENTRY void quenlioFreeCurlTrust(fw::CurlTrust* trust) {
    static_assert(std::is_same_v<decltype(&quenlioFreeCurlTrust), fw::FreeCurlTrustFn>);
    delete trust;
}
