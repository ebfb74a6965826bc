#include "framework/qt/alert_sheet.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace fw::qt {

namespace {

constexpr double kCardWidth = 270;  // units
constexpr double kButtonHeight = 44;

QString buttonStyle(const RenderContext& ctx, bool bold) {
    return QStringLiteral(
               "QPushButton { background: transparent; border: none; border-top: 1px solid "
               "rgba(0,0,0,40); color: #0a60d8; font-size: %1px; font-weight: %2; }"
               "QPushButton:pressed { background: rgba(0,0,0,22); }")
        .arg(ctx.px(17))
        .arg(bold ? 600 : 400);
}

}  // namespace

AlertSheet::AlertSheet(RenderContext& ctx, QWidget* parent)
    : QWidget(parent),
      ctx_(ctx),
      card_(new QWidget(this)),
      title_(new QLabel(card_)),
      message_(new QLabel(card_)) {
    setObjectName(QStringLiteral("alertSheet"));
    card_->setObjectName(QStringLiteral("alertCard"));
    for (QLabel* label : {title_, message_}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
    }
    title_->setObjectName(QStringLiteral("alertTitle"));
    message_->setObjectName(QStringLiteral("alertMessage"));
    QFont titleFont = fontFor(Font{"", 17, true}, ctx.scale);
    title_->setFont(titleFont);
    message_->setFont(fontFor(Font{"", 14, false}, ctx.scale));
    hide();
}

void AlertSheet::sync() {
    const Alert* top = ctx_.ui.topAlert();
    if (!top) {
        shown_ = {};
        hide();
        return;
    }
    Shown now{top,          ctx_.ui.alerts().size(), top->title, top->message,
              top->buttons, top->cancelIndex};
    if (now == shown_ && isVisible()) return;
    shown_ = std::move(now);
    build();
    show();
    raise();
}

void AlertSheet::build() {
    for (QPushButton* b : buttons_) delete b;
    buttons_.clear();
    title_->setText(QString::fromStdString(shown_.title));
    title_->setVisible(!shown_.title.empty());
    message_->setText(QString::fromStdString(shown_.message));
    message_->setVisible(!shown_.message.empty());
    for (std::size_t i = 0; i < shown_.buttons.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(shown_.buttons[i]), card_);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        button->setStyleSheet(buttonStyle(ctx_, static_cast<int>(i) == shown_.cancelIndex));
        button->setCursor(Qt::PointingHandCursor);
        const int index = static_cast<int>(i);
        QObject::connect(button, &QPushButton::clicked, this, [this, index] { choose(index); });
        button->show();
        buttons_.push_back(button);
    }
    resizeEvent(nullptr);
    update();
}

// Lays the card out: texts on top, then the buttons side by side when two, else one per line.
void AlertSheet::resizeEvent(QResizeEvent*) {
    const int width = ctx_.px(kCardWidth);
    const int pad = ctx_.px(16), gap = ctx_.px(6), buttonHeight = ctx_.px(kButtonHeight);
    int y = ctx_.px(20);
    for (QLabel* label : {title_, message_}) {
        if (label->isHidden()) continue;
        const int h = label->heightForWidth(width - 2 * pad);
        label->setGeometry(pad, y, width - 2 * pad, h);
        y += h + gap;
    }
    y += ctx_.px(12) - gap;
    const bool sideBySide = buttons_.size() == 2;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (sideBySide) {
            const int half = width / 2;
            buttons_[i]->setGeometry(static_cast<int>(i) * half, y, i == 0 ? half : width - half,
                                     buttonHeight);
        } else {
            buttons_[i]->setGeometry(0, y, width, buttonHeight);
            y += buttonHeight;
        }
    }
    if (sideBySide) y += buttonHeight;
    card_->setGeometry((this->width() - width) / 2, (height() - y) / 2, width, y);
}

void AlertSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    const double radius = ctx_.px(13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(248, 248, 248));
    painter.drawRoundedRect(card_->geometry(), radius, radius);
}

// The sheet may still show an alert the model has meanwhile replaced; only the one shown is
// answered.
void AlertSheet::choose(int index) {
    if (ctx_.ui.topAlert() != shown_.alert || ctx_.ui.alerts().size() != shown_.depth) return;
    ctx_.ui.choose(index);
}

}  // namespace fw::qt
