/*
 * Draws the busy indicator as a widget exactly the size of its card, centred on its parent. `sync`
 * reads the model's message and visibility, works the card's size out again only when the message
 * changes, moves the widget to the middle of the parent, and shows or hides it while starting or
 * stopping the spin timer. Each timer tick moves the bright spoke on by one and repaints only the
 * wheel, and `paintEvent` draws the card, twelve spokes fading with their age, and the message cut
 * to one line.
 */
#include "framework/qt/busy_indicator.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtMath>

namespace fw::qt {

namespace {

constexpr int kSpokes = 12;
constexpr int kFrameMs = 80;
// In units: the card's padding and the wheel's size.
constexpr double kPad = 14, kWheel = 30;
// The card is opaque, so nothing under it shows through its message.
const QColor kCard(0x33, 0x33, 0x33);

}  // namespace

BusyIndicator::BusyIndicator(RenderContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("busyIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin_.setInterval(kFrameMs);
    QObject::connect(&spin_, &QTimer::timeout, this, [this] {
        // The step cycles from 0 to 11, so at 80 ms a frame one full turn of the wheel takes 960
        // ms.
        step_ = (step_ + 1) % kSpokes;
        update(wheelArea());
    });
    hide();
}

QFont BusyIndicator::messageFont() const {
    return fontFor(Font{"", 14, true}, ctx_.scale);
}

// The widget is the card alone, in the middle of the screen: showing, hiding and spinning it
// repaint only what it covers. Its size follows the message.
QSize BusyIndicator::cardSize() const {
    const QFontMetrics metrics(messageFont());
    const int pad = ctx_.px(kPad), wheel = ctx_.px(kWheel);
    const int textWidth = message_.isEmpty()
                              ? 0
                              : std::min(metrics.horizontalAdvance(message_) + 2,
                                         ctx_.px(200));  // +2: advance is rounded down
    // The width is the text plus padding on both sides, with the text capped at 200 units and the
    // card never narrower than 100 units.
    const int w = std::max(ctx_.px(100), textWidth + 2 * pad);
    const int h = wheel + 2 * pad + (message_.isEmpty() ? 0 : metrics.height() + ctx_.px(8));
    return {w, h};
}

QRect BusyIndicator::wheelArea() const {
    // The spokes' round caps reach a little past the wheel.
    const int pad = ctx_.px(kPad), wheel = ctx_.px(kWheel), margin = ctx_.px(2);
    return {(width() - wheel) / 2 - margin, pad - margin, wheel + 2 * margin, wheel + 2 * margin};
}

void BusyIndicator::sync() {
    const ActivityIndicator& model = ctx_.ui.indicator();
    const QString message = QString::fromStdString(model.message());
    // An empty `cardSize_` forces the first sync to size the card, since an empty model message
    // compares equal to the empty `message_`.
    if (message != message_ || cardSize_.isEmpty()) {
        message_ = message;
        cardSize_ = cardSize();
        update();
    }
    // The card is centred again on every sync, so a resized parent moves it at the next sync.
    const QSize screen = parentWidget()->size();
    const QRect card(QPoint((screen.width() - cardSize_.width()) / 2,
                            (screen.height() - cardSize_.height()) / 2),
                     cardSize_);
    if (geometry() != card) setGeometry(card);
    // The timer starts and stops only when the visibility changes, so repeated syncs keep the
    // wheel turning evenly.
    if (model.visible() && isHidden()) {
        show();
        raise();
        spin_.start();
    } else if (!model.visible() && !isHidden()) {
        hide();
        spin_.stop();
    }
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = messageFont();
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();  // the metrics drawText itself uses
    const int pad = ctx_.px(kPad), wheel = ctx_.px(kWheel);
    const QRect card = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCard);
    painter.drawRoundedRect(card, ctx_.px(10), ctx_.px(10));

    const QPointF centre(card.center().x() + 0.5, card.top() + pad + wheel / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at `step_` has age 0 and is the brightest; with step_ 3 and i 5 the age is (3
        // - 5 + 12) % 12 = 10, and the alpha is 1 - 10/12 * 0.85, about 0.29.
        const int age = (step_ - i + kSpokes) % kSpokes;
        QColor c(Qt::white);
        c.setAlphaF(1.0 - age / static_cast<double>(kSpokes) * 0.85);
        painter.setPen(QPen(c, ctx_.scale * 2.5, Qt::SolidLine, Qt::RoundCap));
        // Angle 0 points straight up, since dir is (0, -1); each spoke runs from 27% to 48% of the
        // wheel's size out from the centre.
        const double angle = i * 2 * M_PI / kSpokes;
        const QPointF dir(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + dir * wheel * 0.27, centre + dir * wheel * 0.48);
    }
    if (!message_.isEmpty()) {
        painter.setPen(Qt::white);
        const QRect line(card.left() + pad, card.top() + pad + wheel + ctx_.px(8),
                         card.width() - 2 * pad, metrics.height());
        // The card's width stops growing at 200 units of text, so a longer message ends in an
        // ellipsis.
        painter.drawText(line, Qt::AlignCenter,
                         metrics.elidedText(message_, Qt::ElideRight, line.width()));
    }
}

}  // namespace fw::qt
