// The floor of the app's start-up: a Qt Widgets window holding one QLabel, timed from `main` to
// its first paint the way `quenlio --measure-startup` times the app's window.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

class FirstPaint final : public QLabel {
  public:
    explicit FirstPaint(std::chrono::steady_clock::time_point started)
        : QLabel(QStringLiteral("Quenlio")), started_(started) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (done_) return;
        done_ = true;
        QTimer::singleShot(0, this, [this] {
            const double ms = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - started_)
                                  .count();
            std::printf("first paint after %.0f ms\n", ms);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

  private:
    std::chrono::steady_clock::time_point started_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    QApplication app(argc, argv);
    FirstPaint label(started);
    label.resize(640, 1136);
    label.show();
    return QApplication::exec();
}
