#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <string>

#include "framework/qt/render_context.h"
#include "framework/scan/scanner.h"

class QLabel;
class QPushButton;

namespace fw::qt {

// The barcode scanner's screen, over everything while a capture is open: the camera's picture
// where there is a camera, and always a picture to open or paste. Cancel closes it with no answer.
// It takes the keyboard while open: Escape cancels, Ctrl+V pastes, Tab moves through the buttons
// and Space or Return presses the one reached.
class ScannerSheet final : public QWidget {
  public:
    ScannerSheet(RenderContext& ctx, Scanner& scanner, QWidget* parent);

    void open();
    // Closes the sheet once the capture was answered elsewhere (a test or the app).
    void sync();
    // What gets the keyboard back when the sheet closes; the renderer may point it elsewhere while
    // the sheet is open (the control it came from is gone).
    QWidget* returnFocus() const { return returnFocus_; }
    void setReturnFocus(QWidget* w) { returnFocus_ = w; }

    // Answers the capture with the code in a picture, or with an error when it holds none.
    void answerWithImage(const QImage& image);
    void answerWithFile(const QString& path);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void openImage();
    void pasteImage();
    void cancel();
    void answerText(const std::string& text);
    void close();

    RenderContext& ctx_;
    Scanner& scanner_;
    QLabel* title_;
    QLabel* note_;
    QPushButton* open_;
    QPushButton* paste_;
    QPushButton* cancel_;
    QPointer<QWidget> camera_;
    QPointer<QWidget> returnFocus_;  // what had the keyboard before the sheet took it
};

}  // namespace fw::qt
