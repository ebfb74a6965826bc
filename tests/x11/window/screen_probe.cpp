// Reads the whole screen of the X display in DISPLAY back from the server and reports on it as one
// line of JSON: its size, how many pixels are (near) pure white, and every QR code ZXing finds
// with its text and width in pixels. The picture is kept in the file given, for a look at a
// failure. With --crop, the ink (dark pixels) of that rectangle of the screen instead; with
// --label, the ink of a bold Arial label drawn here as the app draws one, on white, with nothing
// over it.
//   x11_screen_probe OUT.png
//   x11_screen_probe --crop X Y WIDTH HEIGHT OUT.png
//   x11_screen_probe --label TEXT PIXEL_SIZE WIDTH HEIGHT OUT.png
#include <ZXing/ReadBarcode.h>
#include <ZXing/TextUtfEncoding.h>

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstring>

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

// Dark pixels, the ink of black text on a light ground: their count, the leftmost column of ink in
// the lower half (the label's second line) and the ink's rows.
QJsonObject ink(const QImage& image) {
    int count = 0, lowerLeft = image.width(), top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(row[x]) >= 110) continue;
            ++count;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            if (y >= image.height() / 2) lowerLeft = std::min(lowerLeft, x);
        }
    }
    return {{"ink", count}, {"lowerLeft", lowerLeft}, {"top", top}, {"bottom", bottom}};
}

// The label as the app draws it: Arial bold at the pixel size, right-aligned and centred
// vertically in its frame, black.
QImage label(const QString& text, int pixelSize, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, text);
    return image;
}

int report(const QJsonObject& object) {
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool crop = argc == 7 && std::strcmp(argv[1], "--crop") == 0;
    const bool drawn = argc == 7 && std::strcmp(argv[1], "--label") == 0;
    if (argc != 2 && !crop && !drawn) {
        std::fputs("usage: x11_screen_probe [--crop X Y W H | --label TEXT PX W H] OUT.png\n",
                   stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[argc - 1]);
    if (drawn) {
        const QImage image = label(QString::fromUtf8(argv[2]), std::atoi(argv[3]),
                                   QSize(std::atoi(argv[4]), std::atoi(argv[5])));
        image.save(out, "PNG");
        return report(ink(image));
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (crop) {
        const QImage part = screen
                                ->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]),
                                             std::atoi(argv[4]), std::atoi(argv[5]))
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        part.save(out, "PNG");
        return report(ink(part));
    }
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
