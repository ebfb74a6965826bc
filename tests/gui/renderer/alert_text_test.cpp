// The alert sheet shows every character of its texts and answers the desktop's keys.
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "framework/qt/wrapped_text.h"
#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

QString withoutBlanks(QString text) {
    return text.remove(QLatin1Char(' '));
}

// Every line fits the width it is drawn in, and together they hold every character of the text.
void expectWholeText(const QString& text, const QStringList& lines, const QFont& font, int width) {
    EXPECT_EQ(withoutBlanks(lines.join(QString())), withoutBlanks(text))
        << lines.join('|').toStdString();
    const QFontMetricsF metrics(font);
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), width + 0.5) << line.toStdString();
}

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
    EXPECT_EQ(pay->width(), cancel->width());
    EXPECT_LT(pay->y(), cancel->y());
    EXPECT_EQ(pay->lines(), QStringList{"Pay 0.02000000 BTC"});
    EXPECT_TRUE(pay->fitsOneLine(pay->width()));
}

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
    auto* ok = screen->findChild<QPushButton*>("alertButton0");
    EXPECT_TRUE(card->rect().contains(ok->geometry())) << "the button stays in view";
}

TEST_F(RendererTest, EnterChoosesTheOnlyButtonThatIsNotCancelAndEscapeTheCancelOrTheOnlyButton) {
    openWindow("#fff");
    const struct {
        std::vector<std::string> buttons;
        int cancel;
        int key;
        int chosen;  // -1: the alert stays open
    } cases[] = {
        {{"Yes", "No"}, 1, Qt::Key_Return, 0},
        {{"Yes", "No"}, 1, Qt::Key_Escape, 1},
        {{"Return"}, -1, Qt::Key_Enter, 0},
        {{"Return"}, -1, Qt::Key_Escape, 0},
        {{"A", "B", "C"}, 2, Qt::Key_Return, -1},
        {{"No", "Yes"}, 0, Qt::Key_Return, 1},
        {{"View QR", "Close"}, -1, Qt::Key_Escape, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.size() * 100 + c.key);
        int chosen = -1;
        ui.showAlert({"Question", "", c.buttons, c.cancel, [&chosen](int i) { chosen = i; }});
        settle();
        QWidget* sheet = renderer->window()->findChild<QWidget*>("alertSheet");
        QTest::keyClick(sheet, static_cast<Qt::Key>(c.key));
        EXPECT_EQ(chosen, c.chosen);
        if (ui.topAlert()) ui.choose(0);
        settle();
    }
}

}  // namespace
}  // namespace quenlio::testing
