/*
 * Tests the barcode decoding and the Scanner's single capture. The decoder reads images drawn by
 * ZXing's writer and gives nullopt where nothing can be read. A Scanner holds at most one pending
 * capture, with a success and a failure callback: answerText, answerError and answerImage settle
 * it and return false when none is pending, and cancel drops it without calling either. Recorder
 * collects what the callbacks were given.
 */
#include "framework/scan/scanner.h"

#include <gtest/gtest.h>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/scan/barcode_decoder.h"

namespace fw {
namespace {

// Draws a code with ZXing's own writer, with a quiet zone, as a file the scanner can read.
std::string writeCode(const QTemporaryDir& dir, ZXing::BarcodeFormat format,
                      const std::string& text, int width, int height, bool transparent) {
    ZXing::MultiFormatWriter writer(format);
    // The writer's own margin is set to 0, and the 20-pixel quiet zone is drawn here, with the
    // same size for every format.
    writer.setMargin(0).setEncoding(ZXing::CharacterSet::UTF8);
    const ZXing::BitMatrix bits = writer.encode(text, width, height);
    const int quiet = 20;
    QImage image(bits.width() + 2 * quiet, bits.height() + 2 * quiet, QImage::Format_ARGB32);
    // On the transparent background only the dark modules are opaque, so the decoder has to handle
    // alpha as well.
    image.fill(transparent ? Qt::transparent : Qt::white);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, y)) image.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
    // The counter names each image uniquely within the process, so images written to the same
    // folder never overwrite each other.
    static int written = 0;
    const QString path = dir.filePath(QString("code-%1.png").arg(++written));
    if (!image.save(path)) throw std::runtime_error("cannot save the test image");
    return path.toStdString();
}

struct Recorder {
    std::vector<std::string> texts;
    std::vector<std::string> errors;
    // Returns a callback that keeps a pointer to this Recorder, so the Recorder must outlive the
    // capture it was handed to.
    Scanner::Success success() {
        return [this](const std::string& t) { texts.push_back(t); };
    }
    Scanner::Failure failure() {
        return [this](const std::string& m) { errors.push_back(m); };
    }
};

// Each code must come back with exactly the text it was written with, including UTF-8 text and a
// transparent background.
TEST(BarcodeDecoder, ReadsTheCodesZxingWrites) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        ZXing::BarcodeFormat format;
        std::string text;
        int width, height;
        bool transparent;
    } cases[] = {
        {"QR with a URI", ZXing::BarcodeFormat::QRCode, "zolvex.activate://Ab%2B9z", 200, 200,
         false},
        {"QR with UTF-8", ZXing::BarcodeFormat::QRCode, "Zürich €5", 200, 200, false},
        {"QR on transparent", ZXing::BarcodeFormat::QRCode,
         "bitcoin:1BoatSLRHtKNngkdXEeobR76b53LETtpyT", 240, 240, true},
        {"Data Matrix", ZXing::BarcodeFormat::DataMatrix, "zolvex.code://BTC-V0UCH3R", 150, 150,
         false},
        {"Code 128", ZXing::BarcodeFormat::Code128, "INV-00042", 300, 80, false},
        {"EAN-13", ZXing::BarcodeFormat::EAN13, "4006381333931", 300, 80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = writeCode(dir, c.format, c.text, c.width, c.height, c.transparent);
        EXPECT_EQ(decodeBarcodeFile(path), c.text);
    }
}

// A blank image, a file that is not an image, a missing file and a null luminance buffer all give
// nullopt rather than an error.
TEST(BarcodeDecoder, NothingToReadIsAbsent) {
    QTemporaryDir dir;
    const QString blank = dir.filePath("blank.png");
    QImage white(120, 120, QImage::Format_Grayscale8);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(blank));
    const QString text = dir.filePath("not-an-image.png");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain text");
    }
    EXPECT_EQ(decodeBarcodeFile(blank.toStdString()), std::nullopt);
    EXPECT_EQ(decodeBarcodeFile(text.toStdString()), std::nullopt);
    EXPECT_EQ(decodeBarcodeFile(dir.filePath("missing.png").toStdString()), std::nullopt);
    EXPECT_EQ(decodeBarcodeLuminance(nullptr, 10, 10, 10), std::nullopt);
}

// A second capture while one is pending fails at once with "device busy", and the capture hook
// does not run again. Once the first answer is given, later answers of any kind return false and
// reach no callback.
TEST(Scanner, OneCaptureAtATime) {
    Scanner scanner;
    int opened = 0;
    scanner.setOnCapture([&] { ++opened; });
    Recorder first, second;
    scanner.capture(first.success(), first.failure());
    scanner.capture(second.success(), second.failure());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(second.errors, std::vector<std::string>{"device busy"});
    EXPECT_TRUE(scanner.pending());

    EXPECT_TRUE(scanner.answerText("zolvex.code://ABC"));
    EXPECT_EQ(first.texts, std::vector<std::string>{"zolvex.code://ABC"});
    EXPECT_TRUE(first.errors.empty());
    EXPECT_FALSE(scanner.pending());
    EXPECT_FALSE(scanner.answerText("late"));
    EXPECT_FALSE(scanner.answerError("late"));
    EXPECT_FALSE(scanner.answerImage("late.png"));
    EXPECT_EQ(first.texts.size(), 1u);
}

// answerImage returns true whenever a capture was pending: a readable code goes to success, and a
// missing file goes to failure with a non-empty message, which also ends the capture.
TEST(Scanner, AnswersAnImageWithItsTextOrAnError) {
    QTemporaryDir dir;
    Scanner scanner;
    Recorder r;
    scanner.capture(r.success(), r.failure());
    ASSERT_TRUE(scanner.answerImage(writeCode(
        dir, ZXing::BarcodeFormat::QRCode, "1BoatSLRHtKNngkdXEeobR76b53LETtpyT", 200, 200, false)));
    EXPECT_EQ(r.texts, std::vector<std::string>{"1BoatSLRHtKNngkdXEeobR76b53LETtpyT"});

    scanner.capture(r.success(), r.failure());
    ASSERT_TRUE(scanner.answerImage(dir.filePath("missing.png").toStdString()));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_FALSE(r.errors[0].empty());
    EXPECT_FALSE(scanner.pending());
}

// A FIFO and a directory must both fail at once with the no-barcode message, in less than a
// second.
TEST(Scanner, AnythingButARegularFileIsNoBarcodeAtOnce) {
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("camera.fifo").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should the scanner wait for a writer after all, this one comes after two seconds.
    std::promise<void> done;
    // Opening the FIFO for writing releases a scanner that blocks opening it for reading, so the
    // test fails on time rather than hanging; it happens only if the test has not finished within
    // two seconds.
    std::thread writer([&, finished = done.get_future()] {
        if (finished.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return;
        // A non-blocking open for writing fails when no reader is waiting, so this never blocks
        // the thread.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    for (const std::string& path : {fifo, dir.path().toStdString()}) {
        SCOPED_TRACE(path);
        Scanner scanner;
        Recorder r;
        scanner.capture(r.success(), r.failure());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(scanner.answerImage(path));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(r.errors, std::vector<std::string>{"No barcode could be read from the image."});
        EXPECT_FALSE(scanner.pending());
    }
    done.set_value();
    writer.join();
}

// cancel returns true only when a capture was pending, calls neither callback, and frees the
// scanner for a new capture at once.
TEST(Scanner, CancelCallsNothingAndFreesTheDevice) {
    Scanner scanner;
    Recorder r;
    scanner.capture(r.success(), r.failure());
    EXPECT_TRUE(scanner.cancel());
    EXPECT_FALSE(scanner.cancel());
    EXPECT_TRUE(r.texts.empty());
    EXPECT_TRUE(r.errors.empty());
    scanner.capture(r.success(), r.failure());
    EXPECT_TRUE(scanner.pending());
}

// The success callback opens the next capture and then throws. The throw must not undo that
// capture, so the later error reaches it.
TEST(Scanner, CallbackMayOpenTheNextCaptureAndMayThrow) {
    Scanner scanner;
    Recorder r;
    scanner.capture(
        [&](const std::string&) {
            scanner.capture(r.success(), r.failure());
            throw std::runtime_error("handler failed");
        },
        r.failure());
    EXPECT_TRUE(scanner.answerText("first"));
    EXPECT_TRUE(scanner.pending());
    EXPECT_TRUE(scanner.answerError("camera gone"));
    EXPECT_EQ(r.errors, std::vector<std::string>{"camera gone"});
}

}  // namespace
}  // namespace fw
