// The scanner sheet: shown while a capture is open; a picture answers it with its code or an
// error; Cancel closes it without any callback.
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "framework/qt/scanner_sheet.h"
#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

// Each set module becomes a black pixel and each unset one white, with a 4-module quiet margin
// around the code.
QImage qrCode(const std::wstring& text) {
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(text, 200, 200);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            image.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

class ScannerSheetTest : public RendererTest {
  protected:
    ScannerSheetTest() { openWindow("#fff"); }

    // The callbacks record into texts and errors; the settle lets the sheet appear.
    void capture() {
        scanner.capture([this](const std::string& text) { texts.push_back(text); },
                        [this](const std::string& message) { errors.push_back(message); });
        settle();
    }
    QWidget* sheet() { return renderer->window()->findChild<QWidget*>("scannerSheet"); }
    // A failed ASSERT leaves only press, so the case goes on but is marked failed; a hidden button
    // is not pressed.
    void press(const char* name) {
        auto* button = sheet()->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    std::vector<std::string> texts, errors;
};

TEST_F(ScannerSheetTest, CancelClosesTheSheetWithoutAnyAnswer) {
    capture();
    ASSERT_TRUE(sheet()->isVisible());
    press("scannerCancel");
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_FALSE(scanner.pending());
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(errors.empty());
}

// The first capture is answered by a readable code, the second by a white image with no code,
// which gives the error callback and ends the capture.
TEST_F(ScannerSheetTest, APastedPictureAnswersWithItsCodeOrWithAnError) {
    capture();
    QGuiApplication::clipboard()->setImage(qrCode(L"zolvex.activate://k%41y"));
    press("scannerPasteImage");
    EXPECT_EQ(texts, std::vector<std::string>{"zolvex.activate://k%41y"});
    EXPECT_FALSE(sheet()->isVisible());

    capture();
    QImage blank(300, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QGuiApplication::clipboard()->setImage(blank);
    press("scannerPasteImage");
    EXPECT_EQ(errors, std::vector<std::string>{"No barcode could be read from the image."});
    EXPECT_FALSE(scanner.pending());
}

// answerWithFile is called on the sheet directly, so no file dialog is involved; the text still
// arrives through the capture's callback.
TEST_F(ScannerSheetTest, APictureFileAnswersWithItsCode) {
    capture();
    const QString path = resources.filePath("code.png");
    ASSERT_TRUE(qrCode(L"zolvex.code://V-123").save(path));
    renderer->scannerSheet()->answerWithFile(path);
    settle();
    EXPECT_EQ(texts, std::vector<std::string>{"zolvex.code://V-123"});
    EXPECT_FALSE(sheet()->isVisible());
}

// The scanner is answered without the sheet; after ui.changed and a sync the sheet follows the
// scanner and hides, while the text still reaches the callback.
TEST_F(ScannerSheetTest, TheSheetClosesWhenTheCaptureIsAnsweredElsewhere) {
    capture();
    scanner.answerText("typed");
    ui.changed();
    settle();
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_EQ(texts, std::vector<std::string>{"typed"});
}

}  // namespace
}  // namespace quenlio::testing
