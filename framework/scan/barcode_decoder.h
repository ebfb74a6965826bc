#pragma once

#include <optional>
#include <string>

namespace fw {

// Decodes the first barcode in an image (QR Code, Data Matrix, UPC-A, UPC-E, EAN-8, EAN-13,
// Code 128, Code 39, ITF). Absent when the image cannot be read or holds no code, and at once
// when the path is not a regular file (see readImageFile).
std::optional<std::string> decodeBarcodeFile(const std::string& path);

// The same for 8-bit greyscale pixels, row by row.
std::optional<std::string> decodeBarcodeLuminance(const unsigned char* pixels, int width, int height,
                                                  int rowStride);

}  // namespace fw
