/*
 * Shows the scanner's capture screen over the window and answers the Scanner with a text, an error
 * or a cancel. open() makes a camera preview when one can be made and decodes its frames until one
 * holds a code; the buttons open a picture file, paste one from the clipboard or cancel. Every
 * answer first closes the sheet, which hands the keyboard back and drops the camera, and only then
 * tells the Scanner. sync() closes the sheet once the Scanner has no capture pending.
 */
#include "framework/qt/scanner_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "framework/qt/lazy_module.h"
#include "framework/scan/barcode_decoder.h"
#include "framework/scan/image_file.h"

namespace fw::qt {

namespace {

const char* const kNoCode = "No barcode could be read from the image.";

// The font is the app's (set on the button): a size in the style sheet would bring its own family.
QString buttonStyle(const RenderContext& ctx) {
    return QStringLiteral(
               "QPushButton { background: rgba(255,255,255,235); color: #111; border: none; "
               "border-radius: %1px; }"
               "QPushButton:pressed { background: rgba(200,200,200,235); }"
               "QPushButton:focus { border: %2px solid #1a73e8; }")
        .arg(ctx.px(8))
        .arg(ctx.px(1.5));
}

// Takes the image by value so that a transparent picture can be replaced by its flattened copy.
std::optional<std::string> decodeImage(QImage image) {
    if (image.isNull()) return std::nullopt;
    if (image.hasAlphaChannel()) {
        // Transparent pixels would read as black; lay the picture on white paper.
        QImage paper(image.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, image);
        painter.end();
        image = paper;
    }
    // The decoder reads one byte per pixel; the stride is passed separately because rows may be
    // padded beyond the width.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    return decodeBarcodeLuminance(grey.constBits(), grey.width(), grey.height(),
                                  static_cast<int>(grey.bytesPerLine()));
}

}  // namespace

ScannerSheet::ScannerSheet(RenderContext& ctx, Scanner& scanner, QWidget* parent)
    : QWidget(parent),
      ctx_(ctx),
      scanner_(scanner),
      title_(new QLabel(QStringLiteral("Scan a code"), this)),
      note_(new QLabel(this)),
      open_(new QPushButton(QStringLiteral("Open image…"), this)),
      paste_(new QPushButton(QStringLiteral("Paste image"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("scannerSheet"));
    open_->setObjectName(QStringLiteral("scannerOpenImage"));
    paste_->setObjectName(QStringLiteral("scannerPasteImage"));
    cancel_->setObjectName(QStringLiteral("scannerCancel"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(fontFor(Font{"", 18, true}, ctx.scale));
    title_->setStyleSheet(QStringLiteral("color: white;"));
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    note_->setFont(fontFor(Font{"", 13, false}, ctx.scale));
    note_->setStyleSheet(QStringLiteral("color: #ccc;"));
    // Tab focus alone: a click presses the button without moving the keyboard onto it.
    for (QPushButton* b : {open_, paste_, cancel_}) {
        b->setStyleSheet(buttonStyle(ctx));
        b->setFont(fontFor(Font{"", 15, true}, ctx.scale));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::TabFocus);
    }
    QObject::connect(open_, &QPushButton::clicked, this, [this] { openImage(); });
    QObject::connect(paste_, &QPushButton::clicked, this, [this] { pasteImage(); });
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    hide();
}

void ScannerSheet::open() {
    if (!camera_) {
        QPointer<ScannerSheet> self(this);
        // The guarded pointer lets a frame that arrives after the sheet is gone decode without
        // touching it.
        camera_ = makeCameraPreview(this, [self](const QImage& frame) {
            const auto text =
                decodeBarcodeLuminance(frame.constBits(), frame.width(), frame.height(),
                                       static_cast<int>(frame.bytesPerLine()));
            if (!text || !self) return false;
            self->answerText(*text);
            return true;
        });
    }
    // A null preview means no camera, so the note then points to the picture buttons alone.
    note_->setText(camera_
                       ? QStringLiteral("Hold the code in front of the camera, or use a picture.")
                       : QStringLiteral("No camera found. Open or paste a picture of the code."));
    if (camera_) camera_->show();
    // Lays the children out now: a preview just made has no geometry until the next resize.
    resizeEvent(nullptr);
    // Only taken when the sheet was hidden; a second open() would otherwise record the sheet or
    // one of its buttons as where to return.
    if (!isVisible()) returnFocus_ = QApplication::focusWidget();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void ScannerSheet::sync() {
    if (isVisible() && !scanner_.pending()) close();
}

void ScannerSheet::close() {
    // Focus moves only when the sheet was actually open, so a close() on a hidden sheet leaves the
    // keyboard where it is.
    if (isVisible() && returnFocus_ && returnFocus_->isVisible())
        returnFocus_->setFocus(Qt::OtherFocusReason);
    else if (isVisible() && parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);  // not to whatever Qt would pick next
    returnFocus_ = nullptr;
    hide();
    // The camera may be the one calling: let its signal return first.
    if (camera_) camera_->deleteLater();
    camera_ = nullptr;
}

void ScannerSheet::answerText(const std::string& text) {
    // Closing first means the sheet is hidden and the keyboard back before the Scanner's answer
    // reaches the app.
    close();
    scanner_.answerText(text);
}

void ScannerSheet::answerWithImage(const QImage& image) {
    // A null image, whether an unreadable file or an empty clipboard, gives no text and so answers
    // with kNoCode, the same as a picture without a code.
    const auto text = decodeImage(image);
    close();
    if (text)
        scanner_.answerText(*text);
    else
        scanner_.answerError(kNoCode);
}

void ScannerSheet::answerWithFile(const QString& path) {
    answerWithImage(readImageFile(path.toStdString()));
}

void ScannerSheet::openImage() {
    auto* dialog =
        new QFileDialog(window(), QStringLiteral("Open image"), QDir::homePath(),
                        QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QPointer<ScannerSheet> self(this);
    QObject::connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        // The dialog does not block: while it is open the capture may be answered or cancelled
        // elsewhere, so a late selection is dropped.
        if (self && self->scanner_.pending()) self->answerWithFile(path);
    });
    dialog->open();  // window-modal, never a nested event loop
}

void ScannerSheet::pasteImage() {
    answerWithImage(QGuiApplication::clipboard()->image());
}

void ScannerSheet::cancel() {
    close();
    scanner_.cancel();
}

void ScannerSheet::keyPressEvent(QKeyEvent* event) {
    // Keys never reach the fields under the sheet.
    event->accept();
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        cancel();
    } else if (event->matches(QKeySequence::Paste)) {
        pasteImage();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A button outside a dialog takes only Space; Return presses it too.
        for (QPushButton* b : {open_, paste_, cancel_})
            if (b->hasFocus()) return b->click();
    }
}

// Keeps Tab inside the three buttons, wrapping around. From cancel (at 2), Tab gives (2+1+3)%3 =
// 0, open; from open, Shift+Tab gives (0-1+3)%3 = 2, cancel. When no button has the keyboard, Tab
// starts at open and Shift+Tab at cancel.
bool ScannerSheet::focusNextPrevChild(bool next) {
    if (!isVisible()) return QWidget::focusNextPrevChild(next);
    const std::vector<QPushButton*> order{open_, paste_, cancel_};
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    std::ptrdiff_t i = next ? 0 : count - 1;
    for (std::ptrdiff_t at = 0; at < count; ++at)
        if (order[static_cast<std::size_t>(at)]->hasFocus())
            i = (at + (next ? 1 : -1) + count) % count;
    order[static_cast<std::size_t>(i)]->setFocus(next ? Qt::TabFocusReason
                                                      : Qt::BacktabFocusReason);
    return true;
}

void ScannerSheet::resizeEvent(QResizeEvent*) {
    // Lays out from the bottom up: cancel, paste, open, then the note, with the preview filling
    // what is left below the title. For example, with a margin of 40, buttons 88 high, a gap of 20
    // and a sheet 960 high, cancel spans 832–920, paste 724–812 and open 616–704; the note ends at
    // 596 and the preview runs from 140 for 596−80−20−140 = 356.
    const int margin = ctx_.px(20), buttonHeight = ctx_.px(44), gap = ctx_.px(10);
    const int w = width() - 2 * margin;
    title_->setGeometry(margin, ctx_.px(30), w, ctx_.px(30));
    int bottom = height() - margin;
    for (QPushButton* b : {cancel_, paste_, open_}) {
        b->setGeometry(margin, bottom - buttonHeight, w, buttonHeight);
        bottom -= buttonHeight + gap;
    }
    const int previewTop = ctx_.px(70);
    const int noteHeight = ctx_.px(40);
    note_->setGeometry(margin, bottom - noteHeight, w, noteHeight);
    // The clamp keeps a short sheet from giving the preview a negative height.
    if (camera_)
        camera_->setGeometry(margin, previewTop, w,
                             std::max(0, bottom - noteHeight - gap - previewTop));
}

void ScannerSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Alpha 242 of 255: almost opaque, so the app under the sheet shows only faintly.
    painter.fillRect(rect(), QColor(16, 16, 16, 242));
}

}  // namespace fw::qt
