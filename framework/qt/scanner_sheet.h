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
class ScannerSheet final : public QWidget {
  public:
    ScannerSheet(RenderContext& ctx, Scanner& scanner, QWidget* parent);

    void open();
    // Closes the sheet once the capture was answered elsewhere (a test or the app).
    void sync();

    // Answers the capture with the code in a picture, or with an error when it holds none.
    void answerWithImage(const QImage& image);
    void answerWithFile(const QString& path);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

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
};

}  // namespace fw::qt
