// ZXing behind the module's entry point: the app links it only when a scan starts.
#include "framework/scan/zxing/zxing_entry.h"

// Ask ZXing for UTF-8 text directly instead of its transitional wide-string API.
#define ZX_USE_UTF8 1

#include <ZXing/ReadBarcode.h>

namespace {

ZXing::DecodeHints hints() {
    using ZXing::BarcodeFormat;
    ZXing::DecodeHints h;
    h.setFormats(BarcodeFormat::QRCode | BarcodeFormat::DataMatrix | BarcodeFormat::UPCA |
                 BarcodeFormat::UPCE | BarcodeFormat::EAN8 | BarcodeFormat::EAN13 |
                 BarcodeFormat::Code128 | BarcodeFormat::Code39 | BarcodeFormat::ITF);
    h.setTryHarder(true);
    return h;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool quenlioDecodeLuminance(
    const unsigned char* pixels, int width, int height, int rowStride, std::string* text) {
    static_assert(std::is_same_v<decltype(&quenlioDecodeLuminance), fw::DecodeLuminanceFn>);
    const ZXing::ImageView view(pixels, width, height, ZXing::ImageFormat::Lum, rowStride);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints());
    if (!result.isValid()) return false;
    *text = result.text();
    return true;
}
