#pragma once

#include <string>

namespace fw {

// The barcode module's one entry point, looked up by name: decodes the first code in 8-bit
// greyscale pixels into `text`, returning false when there is none.
inline constexpr const char* kDecodeLuminance = "quenlioDecodeLuminance";
using DecodeLuminanceFn = bool (*)(const unsigned char* pixels, int width, int height,
                                   int rowStride, std::string* text);

}  // namespace fw
