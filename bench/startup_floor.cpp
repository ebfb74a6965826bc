// The floor of the app's start-up: a Qt Widgets window holding one QLabel, timed from `main` to
// its first paint the way `quenlio --measure-startup` times the app's window. With --gl it asks for
// what Qt WebEngine needs of the window on a real display, as the app does: one OpenGL context
// shared by all, and the window composed with OpenGL from its first frame.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>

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
    if (argc > 1 && std::strcmp(argv[1], "--gl") == 0) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        qputenv("QT_WIDGETS_RHI", "1");
    }
    QApplication app(argc, argv);
    FirstPaint label(started);
    label.resize(640, 1136);
    label.show();
    return QApplication::exec();
}
