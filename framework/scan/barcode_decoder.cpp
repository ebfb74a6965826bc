#include "framework/scan/barcode_decoder.h"

#include "framework/scan/image_file.h"

// Ask ZXing for UTF-8 text directly instead of its transitional wide-string API.
#define ZX_USE_UTF8 1

#include <ZXing/ReadBarcode.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

namespace fw {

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

std::optional<std::string> decodeBarcodeLuminance(const unsigned char* pixels, int width,
                                                  int height, int rowStride) {
    if (!pixels || width <= 0 || height <= 0 || rowStride < width) return std::nullopt;
    const ZXing::ImageView view(pixels, width, height, ZXing::ImageFormat::Lum, rowStride);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints());
    if (!result.isValid()) return std::nullopt;
    return result.text();
}

std::optional<std::string> decodeBarcodeFile(const std::string& path) {
    QImage image = readImageFile(path);
    if (image.isNull()) return std::nullopt;
    if (image.hasAlphaChannel()) {
        // Transparent pixels would turn black in grey; lay the image on white paper first.
        QImage paper(image.size(), QImage::Format_RGB32);
        paper.fill(QColor(Qt::white));
        QPainter painter(&paper);
        painter.drawImage(0, 0, image);
        painter.end();
        image = paper;
    }
    image = image.convertToFormat(QImage::Format_Grayscale8);
    return decodeBarcodeLuminance(image.constBits(), image.width(), image.height(),
                                  static_cast<int>(image.bytesPerLine()));
}

}  // namespace fw
