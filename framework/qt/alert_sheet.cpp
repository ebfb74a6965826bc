#include "framework/qt/alert_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "framework/qt/wrapped_text.h"

namespace fw::qt {

namespace {

constexpr double kCardWidth = 270;  // units
constexpr double kButtonHeight = 44;
constexpr double kMargin = 10;  // the least room between the card and the window's edges
constexpr double kCornerRadius = 13;
constexpr double kTextTop = 20;  // from the card's top edge to the title
const QColor kButtonColour(0x0a, 0x60, 0xd8);

}  // namespace

AlertSheet::AlertSheet(RenderContext& ctx, QWidget* parent)
    : QWidget(parent),
      ctx_(ctx),
      card_(new QWidget(this)),
      scroll_(new QScrollArea(card_)),
      texts_(new QWidget),
      title_(new WrappingLabel(texts_, ctx.scale)),
      message_(new WrappingLabel(texts_, ctx.scale)) {
    setObjectName(QStringLiteral("alertSheet"));
    setFocusPolicy(Qt::StrongFocus);
    card_->setObjectName(QStringLiteral("alertCard"));
    scroll_->setObjectName(QStringLiteral("alertScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->setWidget(texts_);
    // The card's own colour shows behind the texts (setWidget turns the filling on).
    texts_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    title_->setObjectName(QStringLiteral("alertTitle"));
    message_->setObjectName(QStringLiteral("alertMessage"));
    title_->setFont(fontFor(Font{"", 17, true}, ctx.scale));
    message_->setFont(fontFor(Font{"", 14, false}, ctx.scale));
    hide();
}

void AlertSheet::sync() {
    const Alert* top = ctx_.ui.topAlert();
    if (!top) {
        shown_ = {};
        if (isVisible() && returnFocus_ && returnFocus_->isVisible())
            returnFocus_->setFocus(Qt::OtherFocusReason);
        else if (isVisible() && parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);  // not to whatever Qt would pick next
        returnFocus_ = nullptr;
        hide();
        return;
    }
    Shown now{top,          ctx_.ui.alerts().size(), top->title, top->message,
              top->buttons, top->cancelIndex};
    if (now == shown_ && isVisible()) return;
    shown_ = std::move(now);
    if (!isVisible()) returnFocus_ = QApplication::focusWidget();
    build();
    show();
    raise();
    // The keyboard starts on the cancel button: a key then never confirms an action by itself.
    const int cancel = shown_.cancelIndex;
    if (cancel >= 0 && cancel < static_cast<int>(buttons_.size()))
        buttons_[static_cast<std::size_t>(cancel)]->setFocus(Qt::OtherFocusReason);
    else
        setFocus();
}

void AlertSheet::build() {
    for (SheetButton* b : buttons_) delete b;
    buttons_.clear();
    title_->clearSelection();
    message_->clearSelection();
    title_->setText(QString::fromStdString(shown_.title));
    title_->setVisible(!shown_.title.empty());
    message_->setText(QString::fromStdString(shown_.message));
    message_->setVisible(!shown_.message.empty());
    for (std::size_t i = 0; i < shown_.buttons.size(); ++i) {
        const bool cancel = static_cast<int>(i) == shown_.cancelIndex;
        auto* button =
            new SheetButton(QString::fromStdString(shown_.buttons[i]),
                            fontFor(Font{"", 17, cancel}, ctx_.scale), kButtonColour, card_);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        button->installEventFilter(this);
        const int index = static_cast<int>(i);
        QObject::connect(button, &QPushButton::clicked, this, [this, index] { choose(index); });
        button->show();
        buttons_.push_back(button);
    }
    onScreen_.invalidate();  // the guard begins again with each alert
    resizeEvent(nullptr);
    update();
}

// Lays the card out: the texts on top (scrolling when the window is too low for them), then the
// buttons, side by side when two fit their halves, else one per row in order.
void AlertSheet::resizeEvent(QResizeEvent*) {
    const int width = std::min(ctx_.px(kCardWidth), this->width() - 2 * ctx_.px(kMargin));
    const int pad = ctx_.px(16), gap = ctx_.px(6), buttonHeight = ctx_.px(kButtonHeight);

    // Lays the title and the message out `textWidth` wide, the first `top` pixels down; the
    // height they take with margins.
    const auto layTexts = [&](int textWidth, int top) {
        int y = top;
        for (QLabel* label : {title_, message_}) {
            if (label->isHidden()) continue;
            const int h = label->heightForWidth(textWidth);
            label->setGeometry(pad, y, textWidth, h);
            y += h + gap;
        }
        return y + ctx_.px(12) - gap;
    };
    const int textHeight = layTexts(width - 2 * pad, ctx_.px(kTextTop));
    texts_->resize(width, textHeight);

    const int half = width / 2;
    const bool sideBySide = buttons_.size() == 2 && buttons_[0]->fitsOneLine(half) &&
                            buttons_[1]->fitsOneLine(width - half);
    std::vector<QRect> places;
    int buttonsHeight = 0;
    if (sideBySide) {
        places = {QRect(0, 0, half, buttonHeight), QRect(half, 0, width - half, buttonHeight)};
        buttonsHeight = buttonHeight;
    } else {
        for (SheetButton* b : buttons_) {
            const int h = b->heightAt(width, buttonHeight);
            places.emplace_back(0, buttonsHeight, width, h);
            buttonsHeight += h;
        }
    }

    const int room = std::max(0, height() - 2 * ctx_.px(kMargin) - buttonsHeight);
    const int shownText = std::min(textHeight, std::max(room, ctx_.px(kButtonHeight)));
    // A scrolling text area begins below the card's rounded corner, so that its scroll bar stays
    // inside the card; the texts keep their place.
    int scrollTop = 0;
    if (shownText < textHeight) {
        // The scroll bar takes its width from the texts, which are laid out again beside it.
        scrollTop = ctx_.px(kCornerRadius);
        const int bar = scroll_->verticalScrollBar()->sizeHint().width();
        texts_->resize(width - bar, layTexts(width - 2 * pad - bar, ctx_.px(kTextTop) - scrollTop));
    }
    scroll_->setGeometry(0, scrollTop, width, shownText - scrollTop);
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(places[i].translated(0, shownText));
    const int cardHeight = shownText + buttonsHeight;
    card_->setGeometry((this->width() - width) / 2, (height() - cardHeight) / 2, width, cardHeight);
}

void AlertSheet::paintEvent(QPaintEvent*) {
    if (!onScreen_.isValid()) onScreen_.start();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    const double radius = ctx_.px(kCornerRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(248, 248, 248));
    painter.drawRoundedRect(card_->geometry(), radius, radius);
}

namespace {

bool answersAlert(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
           key == Qt::Key_Space;
}

}  // namespace

bool AlertSheet::keyGuarded(const QKeyEvent& event) const {
    return event.isAutoRepeat() || !onScreen_.isValid() || onScreen_.elapsed() < kKeyGuardMs;
}

void AlertSheet::keyPressEvent(QKeyEvent* event) {
    // Keys never reach the fields under the sheet.
    event->accept();
    const int key = event->key();
    if (!answersAlert(key) || keyGuarded(*event)) return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const auto focused = std::find(buttons_.begin(), buttons_.end(), focusWidget());
        if (focused != buttons_.end() && (*focused)->hasFocus())
            return choose(static_cast<int>(focused - buttons_.begin()));
        if (showsTopAlert()) ctx_.ui.press(Key::Return);
    } else if (key == Qt::Key_Escape && showsTopAlert()) {
        ctx_.ui.press(Key::Escape);
    }
}

// A button presses itself on Space; within the guard its keys go nowhere.
bool AlertSheet::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!answersAlert(key->key()) || !keyGuarded(*key)) return false;
    event->accept();
    return true;
}

bool AlertSheet::focusNextPrevChild(bool next) {
    // Hidden, the sheet lets the window choose where the keyboard goes.
    if (!isVisible() || buttons_.empty()) return QWidget::focusNextPrevChild(next);
    const auto count = static_cast<std::ptrdiff_t>(buttons_.size());
    const auto at = std::find(buttons_.begin(), buttons_.end(), focusWidget());
    std::ptrdiff_t i = next ? 0 : count - 1;
    if (at != buttons_.end() && (*at)->hasFocus())
        i = ((at - buttons_.begin()) + (next ? 1 : -1) + count) % count;
    buttons_[static_cast<std::size_t>(i)]->setFocus(next ? Qt::TabFocusReason
                                                         : Qt::BacktabFocusReason);
    return true;
}

bool AlertSheet::showsTopAlert() const {
    return ctx_.ui.topAlert() == shown_.alert && ctx_.ui.alerts().size() == shown_.depth;
}

// The sheet may still show an alert the model has meanwhile replaced; only the one shown is
// answered.
void AlertSheet::choose(int index) {
    if (showsTopAlert()) ctx_.ui.choose(index);
}

}  // namespace fw::qt
