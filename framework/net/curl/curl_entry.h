#pragma once

#include <cstdint>
#include <string>

#include "framework/net/http.h"

namespace fw {

// The entry points of the module that carries libcurl (quenlio_curl), looked up by name. The
// program itself links no libcurl: the module is loaded on a worker thread once the app is up.

// What the module made ready off the main thread: libcurl set up for the process, and the CAs a
// transport trusts (or why they could not be read). Owned by whoever holds it until handed to
// kMakeCurlTransport, or freed with kFreeCurlTrust.
struct CurlTrust;

inline constexpr const char* kPrepareCurl = "quenlioPrepareCurl";
inline constexpr const char* kMakeCurlTransport = "quenlioMakeCurlTransport";
inline constexpr const char* kFreeCurlTrust = "quenlioFreeCurlTrust";

// Any thread. Never null.
using PrepareCurlFn = CurlTrust* (*)(const std::string& extraCaFile);
// The event thread; takes `trust` over. Null only when libcurl cannot be set up at all.
using MakeCurlTransportFn = HttpTransport* (*)(CurlTrust* trust, std::int64_t maxAnswerBytes,
                                               std::int64_t maxHeaderBytes);
using FreeCurlTrustFn = void (*)(CurlTrust* trust);

}  // namespace fw
