/*
 * Lays a frameless, transparent QLineEdit over the view's widget and keeps it in step with the
 * view. The constructor connects the edit's signals to the model: user edits become `ui.type`
 * calls and Return becomes a `Key::Return` press. `sync` copies text, hint, masking, input hints,
 * alignment, font and colour from the view, setting each only when it differs. `resizeEvent` keeps
 * the edit over the whole widget, and `eventFilter` reports presses and releases on the edit to
 * the model as touches.
 */
#include "framework/qt/field_widget.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>

#include "framework/qt/look.h"

namespace fw::qt {

namespace {

constexpr double kFieldPadding = 6;    // units between the border and the text
constexpr double kFieldFontSize = 17;  // the phone's text size when the app names none

// `Keyboard::Default` breaks out of the switch to `ImhNone`, the same as a value no case names.
Qt::InputMethodHints hintsFor(Keyboard k) {
    switch (k) {
        case Keyboard::NumbersAndPunctuation:
            return Qt::ImhPreferNumbers;
        case Keyboard::PhonePad:
            return Qt::ImhDialableCharactersOnly;
        case Keyboard::Default:
            break;
    }
    return Qt::ImhNone;
}

// An unset alignment and `TextAlign::Left` both give left; every result is centred vertically.
Qt::Alignment alignmentFor(const std::optional<TextAlign>& a) {
    if (a == TextAlign::Center) return Qt::AlignHCenter | Qt::AlignVCenter;
    if (a == TextAlign::Right) return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

FieldWidget::FieldWidget(RenderContext& ctx, const ViewPtr& view, QWidget* parent)
    : ViewWidget(ctx, view, parent), edit_(new QLineEdit(this)) {
    edit_->setObjectName(objectName() + QStringLiteral(".edit"));
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, QColor(0xb3, 0xb3, 0xb3));
    edit_->setPalette(palette);
    // The padding is in units, turned into pixels at the window's scale and applied to the left
    // and right only.
    const int pad = ctx.px(kFieldPadding);
    edit_->setTextMargins(pad, 0, pad, 0);
    edit_->installEventFilter(this);
    // The field's own menu (Undo, Cut, Copy, Paste, ...) at the window's scale.
    edit_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(edit_, &QLineEdit::customContextMenuRequested, this, [this](QPoint at) {
        QMenu* menu = edit_->createStandardContextMenu();
        // The standard menu is handed to this lambda, so it is deleted when it closes rather than
        // piling up on each right-click.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setFont(menuFont(ctx_.scale));
        menu->popup(edit_->mapToGlobal(at));
    });

    // The weak pointer keeps the lambdas from holding the view alive; once the view is gone they
    // do nothing.
    const std::weak_ptr<View> weak = view;
    // `textEdited` is emitted only for the user's edits, not for `setText` in `sync`.
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this, weak](const QString& text) {
        if (const ViewPtr v = weak.lock()) ctx_.ui.type(*v, text.toStdString());
    });
    // Return taps the button the app named for the field, if any.
    QObject::connect(edit_, &QLineEdit::returnPressed, this, [this, weak] {
        if (const ViewPtr v = weak.lock()) ctx_.ui.press(Key::Return, v.get());
    });
}

void FieldWidget::sync(const View& v) {
    ViewWidget::sync(v);
    const QString text = QString::fromStdString(v.text());
    // Writing an equal text would move the cursor to the end under the user's fingers.
    emptied_ = text.isEmpty() && !edit_->text().isEmpty();
    if (edit_->text() != text) edit_->setText(text);
    const QString hint = QString::fromStdString(v.hint());
    if (edit_->placeholderText() != hint) edit_->setPlaceholderText(hint);
    const auto echo = v.masked() ? QLineEdit::Password : QLineEdit::Normal;
    if (edit_->echoMode() != echo) edit_->setEchoMode(echo);
    const Qt::InputMethodHints hints =
        hintsFor(v.keyboard()) |
        (v.masked() ? Qt::ImhSensitiveData | Qt::ImhNoPredictiveText : Qt::ImhNone);
    if (edit_->inputMethodHints() != hints) edit_->setInputMethodHints(hints);
    const Qt::Alignment alignment = alignmentFor(v.style().textAlign);
    if (edit_->alignment() != alignment) edit_->setAlignment(alignment);
    const QFont font = fontFor(v.style().font, ctx_.scale, kFieldFontSize);
    if (edit_->font() != font) edit_->setFont(font);
    // A missing or unparsable colour falls back to black.
    const QColor colour = parseColour(v.style().color.value_or("")).value_or(QColor(Qt::black));
    if (edit_->palette().color(QPalette::Text) != colour) {
        QPalette palette = edit_->palette();
        palette.setColor(QPalette::Text, colour);
        edit_->setPalette(palette);
    }
}

void FieldWidget::resizeEvent(QResizeEvent* event) {
    // The edit covers the whole widget; the text margins set in the constructor supply the
    // padding.
    edit_->setGeometry(rect());
    ViewWidget::resizeEvent(event);
}

// Touches on the field reach the view's own handlers too, should the app listen to them.
bool FieldWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        const ViewPtr v = view();
        if (v && event->type() == QEvent::MouseButtonPress) {
            ctx_.ui.touchDown(*v);
        } else if (v && event->type() == QEvent::MouseButtonRelease) {
            ctx_.ui.touchUp(*v);
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A release outside the edit, after dragging off it, ends the touch without a click.
            if (edit_->rect().contains(mouse->position().toPoint())) v->fire(Event::Click);
        }
    }
    // Nothing is consumed here, so the line edit still gets every mouse event.
    return ViewWidget::eventFilter(watched, event);
}

}  // namespace fw::qt
