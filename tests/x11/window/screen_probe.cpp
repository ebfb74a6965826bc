// Reads the whole screen of the X display in DISPLAY back from the server and reports on it as one
// line of JSON: its size, how many pixels are (near) pure white, and every QR code ZXing finds
// with its text and width in pixels. The picture is kept in the file given, for a look at a
// failure.
//   x11_screen_probe OUT.png
#include <ZXing/ReadBarcode.h>
#include <ZXing/TextUtfEncoding.h>

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdio>

namespace {

// Pixels no sheet or dimming covers: the white of a page, not the light grey of an alert's card.
int brightPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qRed(row[x]) >= 252 && qGreen(row[x]) >= 252 && qBlue(row[x]) >= 252) ++count;
    }
    return count;
}

QJsonArray codes(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    QJsonArray out;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
        if (!r.isValid()) continue;
        const auto p = r.position();
        const int left = std::min({p.topLeft().x, p.bottomLeft().x});
        const int right = std::max({p.topRight().x, p.bottomRight().x});
        QJsonObject code;
        code["text"] = QString::fromStdString(ZXing::TextUtfEncoding::ToUtf8(r.text()));
        code["width"] = right - left;
        code["x"] = left;
        out.append(code);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: x11_screen_probe OUT.png\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fputs("x11_screen_probe: the screen could not be read\n", stderr);
        return 1;
    }
    const QJsonObject report{{"width", shot.width()},
                             {"height", shot.height()},
                             {"bright", brightPixels(shot)},
                             {"codes", codes(shot)}};
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}
