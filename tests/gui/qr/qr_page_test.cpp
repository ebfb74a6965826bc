// The local QR page in a real browser: the app's own call of draw_qrcode draws a symbol that a
// barcode reader turns back into exactly the text the app passed, whatever characters it holds.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <optional>
#include <string>

#include "app/qr_windows.h"
#include "framework/scan/barcode_decoder.h"

namespace {

constexpr int kWaitMs = 20000;

// Runs the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int ms = kWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(25, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// What a reader finds in the view's pixels, read as 8-bit grey.
std::optional<std::string> readSymbol(QWebEngineView& view) {
    const QImage grey = view.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    return fw::decodeBarcodeLuminance(grey.constBits(), grey.width(), grey.height(),
                                      static_cast<int>(grey.bytesPerLine()));
}

class QrPage : public ::testing::Test {
  protected:
    void SetUp() override {
        // The QR window's page: 320 x 480 units at two device pixels per unit, as on the desktop.
        view.resize(640, 960);
        view.setZoomFactor(2);
        view.show();
        bool loaded = false, ok = false;
        QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool result) {
            loaded = true;
            ok = result;
        });
        view.setUrl(QUrl::fromLocalFile(QStringLiteral(QUENLIO_QR_PAGE)));
        ASSERT_TRUE(waitFor([&] { return loaded; })) << "the page did not load";
        ASSERT_TRUE(ok) << "the page failed to load";
        view.setZoomFactor(2);
    }

    // Runs the app's call in the page; true when the page reports a drawn symbol.
    bool draw(const std::string& function, const std::string& text, int scale) {
        std::optional<bool> drawn;
        view.page()->runJavaScript(
            QString::fromStdString(quenlio::qrDrawScript(function, text, scale)),
            [&](const QVariant& result) { drawn = result.toBool(); });
        return waitFor([&] { return drawn.has_value(); }) && *drawn;
    }

    // What a reader finds once the compositor shows the drawing: read until the text expected
    // appears (an earlier frame may still show nothing or the previous symbol) or time is up.
    std::optional<std::string> readBack(const std::string& expected) {
        std::optional<std::string> found;
        waitFor([&] { return (found = readSymbol(view)) == expected; });
        return found;
    }

    QWebEngineView view;
};

TEST_F(QrPage, DrawsQuotesBackslashesLineBreaksAndNonAsciiTextsExactly) {
    const std::string text =
        "bitcoin:1BoatSLRHtKNngkdXEeobR76b53LETtpyT?label=O'Brien \"caf\u00E9\" \\ 20\u20AC\n"
        "\u65E5\u672C \U0001F600";
    ASSERT_TRUE(draw("draw_qrcode", text, 8));
    const std::optional<std::string> read = readBack(text);
    ASSERT_TRUE(read.has_value()) << "no symbol could be read from the page";
    EXPECT_EQ(*read, text);
}

TEST_F(QrPage, DrawsAVoucherAtItsScaleAndTheReceiveBoxAtItsOwn) {
    const std::string voucher = "zolvex.code://ZVX-BTC-8KQ2-MW4T-P7RA";
    ASSERT_TRUE(draw("draw_qrcode", voucher, 6));
    EXPECT_EQ(readBack(voucher), voucher);

    // The Receive tab's box: 200 x 200 units, drawn at scale 5.
    view.resize(400, 400);
    const std::string address = "bitcoin:1BoatSLRHtKNngkdXEeobR76b53LETtpyT";
    ASSERT_TRUE(draw("draw_qrcodenow", address, 5));
    EXPECT_EQ(readBack(address), address);
    // The tab's short-name line runs 20 units into the box: the symbol, quiet zone included,
    // begins below it and is still whole inside the box.
    std::optional<QVariantList> box;
    view.page()->runJavaScript(
        "(function () { var r = document.getElementById('qr').getBoundingClientRect();"
        " return [r.top, r.bottom, r.left, r.right]; })()",
        [&](const QVariant& result) { box = result.toList(); });
    ASSERT_TRUE(waitFor([&] { return box.has_value(); }));
    ASSERT_EQ(box->size(), 4);
    EXPECT_GE(box->at(0).toDouble(), 20.0);
    EXPECT_LE(box->at(1).toDouble(), 200.0);
    EXPECT_GE(box->at(2).toDouble(), 0.0);
    EXPECT_LE(box->at(3).toDouble(), 200.0);
}

}  // namespace
