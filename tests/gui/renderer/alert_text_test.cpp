// The alert sheet shows every character of its texts and answers the desktop's keys.
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "framework/qt/alert_sheet.h"
#include "framework/qt/look.h"
#include "framework/qt/wrapped_text.h"
#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

// Blanks are ignored, so a line break that swallows a space still counts as keeping the whole
// text.
QString withoutBlanks(QString text) {
    return text.remove(QLatin1Char(' '));
}

// Every line fits the width it is drawn in, and together they hold every character of the text.
void expectWholeText(const QString& text, const QStringList& lines, const QFont& font, int width) {
    EXPECT_EQ(withoutBlanks(lines.join(QString())), withoutBlanks(text))
        << lines.join('|').toStdString();
    const QFontMetricsF metrics(font);
    // The half-pixel margin allows for fractional glyph advances.
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), width + 0.5) << line.toStdString();
}

// The address is one long word, and the message also holds a non-ASCII sign. It must wrap onto at
// least two lines with no character lost.
TEST_F(RendererTest, AnAlertShowsEveryCharacterOfALongWordAndOfItsButtons) {
    openWindow("#fff");
    const std::string message = "Send 0.02\u0E3F to 18FycnmFBV2j7ebTrpWDreHrn6pHY4NUTg?";
    ui.showAlert({"Send", message, {"Pay 0.02000000 BTC", "Cancel"}, 1, {}});
    settle();
    QWidget* screen = renderer->window();
    auto* label = screen->findChild<fw::qt::WrappingLabel*>("alertMessage");
    ASSERT_NE(label, nullptr);
    const QStringList lines = label->lines();
    EXPECT_GE(lines.size(), 2);
    expectWholeText(QString::fromStdString(message), lines, label->font(),
                    label->contentsRect().width());
    // "Pay 0.02000000 BTC" does not fit half the card: the buttons go one per row, in order.
    auto* pay = screen->findChild<fw::qt::SheetButton*>("alertButton0");
    auto* cancel = screen->findChild<fw::qt::SheetButton*>("alertButton1");
    ASSERT_TRUE(pay && cancel);
    // One button per row: both have the same width, Pay sits above Cancel, and Pay's label stays
    // on one line.
    EXPECT_EQ(pay->width(), cancel->width());
    EXPECT_LT(pay->y(), cancel->y());
    EXPECT_EQ(pay->lines(), QStringList{"Pay 0.02000000 BTC"});
    EXPECT_TRUE(pay->fitsOneLine(pay->width()));
}

// The font comes from fontFor at scale 2, and the width is 500. A leading or trailing newline
// gives an empty line of its own.
TEST(WrapText, KeepsEveryLineBreakAndTheEmptyLinesBetweenThem) {
    // Redeem and merchant messages set their figures off with an empty line.
    const QFont font = fw::qt::fontFor(fw::Font{"", 14, false}, 2);
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\n\nb", {"a", "", "", "b"}},
        {"\na", {"", "a"}},
        {"a\n", {"a", ""}},
        {"Redeemed\n\nAmount: 1 BTC\nAddress: 1Boat",
         {"Redeemed", "", "Amount: 1 BTC", "Address: 1Boat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fw::qt::wrapText(QString::fromUtf8(c.text), font, 500), c.lines);
    }
}

TEST_F(RendererTest, AnEmptyLineOfAMessageTakesItsHeightInTheSheet) {
    openWindow("#fff");
    ui.showAlert({"Redeem Success", "ok\n\nAmount: 1 BTC", {"Return"}, -1, {}});
    settle();
    auto* label = renderer->window()->findChild<fw::qt::WrappingLabel*>("alertMessage");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->lines(), (QStringList{"ok", "", "Amount: 1 BTC"}));
    // The label is reused after choose(0). The three-line height divided by three gives one line:
    // if it is 60, a line is 20, and the two-line message must measure exactly 40.
    const int oneLine = label->heightForWidth(label->width()) / 3;
    ui.choose(0);
    ui.showAlert({"Redeem Success", "ok\nAmount: 1 BTC", {"Return"}, -1, {}});
    settle();
    EXPECT_EQ(label->heightForWidth(label->width()), 2 * oneLine);
}

// Two short buttons share one row with Yes on the left. A 60-character word must then wrap in both
// the title and its button, with every character kept.
TEST_F(RendererTest, TwoShortButtonsShareARowAndALongLabelWrapsInsideItsButton) {
    openWindow("#fff");
    ui.showAlert({"Delete", "Sure?", {"Yes", "No"}, 1, {}});
    settle();
    QWidget* screen = renderer->window();
    auto* yes = screen->findChild<QPushButton*>("alertButton0");
    auto* no = screen->findChild<QPushButton*>("alertButton1");
    EXPECT_EQ(yes->y(), no->y());
    EXPECT_LT(yes->x(), no->x());
    ui.choose(0);

    const QString word(60, QLatin1Char('W'));
    ui.showAlert({word.toStdString(), "", {word.toStdString()}, -1, {}});
    settle();
    auto* title = screen->findChild<fw::qt::WrappingLabel*>("alertTitle");
    expectWholeText(word, title->lines(), title->font(), title->contentsRect().width());
    auto* button = screen->findChild<fw::qt::SheetButton*>("alertButton0");
    EXPECT_GE(button->lines().size(), 2);
    EXPECT_EQ(button->lines().join(QString()), word);
}

// With 80 lines the card still fits the window, and the message scrolls instead.
TEST_F(RendererTest, AMessageTallerThanTheWindowScrollsInsideTheSheet) {
    openWindow("#fff");
    QStringList many;
    for (int i = 0; i < 80; ++i) many << QStringLiteral("line %1").arg(i);
    ui.showAlert({"Long", many.join('\n').toStdString(), {"OK"}, -1, {}});
    settle();
    QWidget* screen = renderer->window();
    QWidget* card = screen->findChild<QWidget*>("alertCard");
    EXPECT_TRUE(screen->rect().contains(card->geometry()));
    auto* scroll = screen->findChild<QScrollArea*>("alertScroll");
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The scroll bar stays clear of the card's rounded top corner (13 units).
    QScrollBar* bar = scroll->verticalScrollBar();
    const QRect barInCard(bar->mapTo(card, QPoint(0, 0)), bar->size());
    EXPECT_TRUE(bar->isVisible());
    // 13 units times kScale gives the corner's radius in pixels.
    EXPECT_GE(barInCard.top(), 13 * kScale) << "the bar runs into the rounded corner";
    EXPECT_LE(barInCard.right(), card->width() - 1);
    auto* ok = screen->findChild<QPushButton*>("alertButton0");
    EXPECT_TRUE(card->rect().contains(ok->geometry())) << "the button stays in view";
}

// The cancel index wins on Return and Escape, even at index 0. With no cancel and one button, that
// button is chosen. With two buttons and no cancel, neither key chooses.
TEST_F(RendererTest, ReturnAndEscapeChooseTheCancelButtonOrTheOnlyOneAndNeverTheAction) {
    openWindow("#fff");
    const struct {
        std::vector<std::string> buttons;
        int cancel;
        int key;
        int chosen;  // -1: the alert stays open
    } cases[] = {
        {{"Yes", "No"}, 1, Qt::Key_Return, 1},
        {{"Yes", "No"}, 1, Qt::Key_Escape, 1},
        {{"Return"}, -1, Qt::Key_Enter, 0},
        {{"Return"}, -1, Qt::Key_Escape, 0},
        {{"A", "B", "C"}, 2, Qt::Key_Return, 2},
        {{"No", "Yes"}, 0, Qt::Key_Return, 0},
        {{"View QR", "Close"}, -1, Qt::Key_Escape, -1},
        {{"View QR", "Close"}, -1, Qt::Key_Return, -1},
    };
    for (const auto& c : cases) {
        // The trace label is the button count times 100 plus the key code.
        SCOPED_TRACE(c.buttons.size() * 100 + c.key);
        int chosen = -1;
        ui.showAlert({"Question", "", c.buttons, c.cancel, [&chosen](int i) { chosen = i; }});
        settle();
        // The key is pressed only after the sheet's key guard has run out.
        QTest::qWait(fw::qt::AlertSheet::kKeyGuardMs + 60);
        QTest::keyClick(renderer->keyboardFocus(), static_cast<Qt::Key>(c.key));
        EXPECT_EQ(chosen, c.chosen);
        // This closes an alert left open so that the next case starts with none.
        if (ui.topAlert()) ui.choose(0);
        settle();
    }
}

}  // namespace
}  // namespace quenlio::testing
