#include "framework/scan/barcode_decoder.h"

#include "framework/core/program_module.h"
#include "framework/scan/image_file.h"

#include "framework/scan/zxing/zxing_entry.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

namespace fw {

namespace {

// ZXing lives in a module of its own, loaded at the first decode so that every start goes without
// it.
DecodeLuminanceFn decoder() {
    static QLibrary* const module = loadProgramModule(QStringLiteral("quenlio_barcode"));
    // Resolved once: a camera decodes every frame.
    static const DecodeLuminanceFn decode =
        module ? reinterpret_cast<DecodeLuminanceFn>(module->resolve(kDecodeLuminance)) : nullptr;
    return decode;
}

}  // namespace

std::optional<std::string> decodeBarcodeLuminance(const unsigned char* pixels, int width,
                                                  int height, int rowStride) {
    if (!pixels || width <= 0 || height <= 0 || rowStride < width) return std::nullopt;
    const DecodeLuminanceFn decode = decoder();
    std::string text;
    if (!decode || !decode(pixels, width, height, rowStride, &text)) return std::nullopt;
    return text;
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
