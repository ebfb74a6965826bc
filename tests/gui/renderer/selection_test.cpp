// Texts of labels and alerts selected with the mouse and copied, as on a web page: a drag selects
// and never taps, a click still taps, the highlight lies on the text as drawn.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include "framework/qt/table_widget.h"
#include "framework/qt/view_widget.h"
#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

const std::string kAddress = "1BoatSLRHtKNngkdXEeobR76b53LETtpyT";

// Fixture for the selection tests. Each test gets a white window, and `seen` collects the touch
// events of tappable labels in the order they fire, so a test can compare whole sequences of
// events.
class SelectionTest : public RendererTest {
  protected:
    SelectionTest() { window = openWindow("#fff"); }

    // A label of dark text that notes its touches.
    fw::ViewPtr label(const std::string& name, const std::string& text, bool tappable) {
        auto v = ui.label(name, true);
        v->setText(text);
        // Black text on the white window keeps ink and selection tint easy to tell apart when the
        // pixels are checked.
        v->apply({.color = "#000", .font = fw::Font{"", 14, false}});
        if (tappable) {
            // Each event adds its own word. A drag that ends a touch without a click leaves
            // "down", "up", and a click leaves "down", "up", "click".
            for (auto event : {fw::Event::TouchStart, fw::Event::TouchEnd, fw::Event::Click})
                v->on(event, [this, event] {
                    seen.push_back(event == fw::Event::TouchStart ? "down"
                                   : event == fw::Event::TouchEnd ? "up"
                                                                  : "click");
                });
        }
        return v;
    }
    QString selected(const fw::ViewPtr& v) {
        // A widget without a selection object reads as an empty string, so a test can compare
        // against "" whether or not one exists.
        const auto* selection = static_cast<fw::qt::ViewWidget*>(widget(v))->selection();
        return selection ? selection->selectedText() : QString();
    }
    // Opens the label's context menu at its centre and triggers an item: Copy, or Select All.
    void menuItem(const fw::ViewPtr& v, int index) {
        QWidget* target = widget(v);
        const QPoint at = target->rect().center();
        // The event goes straight to the label, with both its local and its global position, as a
        // right click would give.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        // The menu is looked up as the active popup, so this only works while the menu this event
        // opened is still open.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_TRUE(menu->actions()[index]->isEnabled());
        menu->actions()[index]->trigger();
        // The menu is closed after the trigger so that a later activePopupWidget lookup does not
        // find it again.
        menu->close();
        settle();
    }
    // Press, a drag in steps, release, as a hand does.
    void drag(QPoint from, QPoint to) {
        QWindow* w = renderer->window()->windowHandle();
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        // Four moves in quarter steps. From (100, 50) to (-300, 50) the pointer passes x = 0,
        // -100, -200, -300, so the last move lands on the release point.
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(w, from + (to - from) * step / 4);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
        settle();
    }
    void copyKey() {
        // The key goes to the window handle and not to a label, so the copy comes from whatever
        // selection the window holds.
        QTest::keyClick(renderer->window()->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    }

    fw::ViewPtr window;
    std::vector<std::string> seen;
};

TEST_F(SelectionTest, ADragOverATextSelectsItWithoutATapAndAClickStillTaps) {
    // The link is tappable, so its touches go to `seen`. The cell below is not, and a tap there
    // can only reach its row's Click handler.
    auto link = label("link", kAddress, true);
    link->place({.left = 10, .top = 20, .width = 300, .height = 30});
    window->add(link);
    auto table = ui.tableView("table");
    table->place({.left = 0, .top = 100, .width = 320, .height = 200});
    auto row = ui.tableRow("r");
    row->setRowHeight(60);
    int rowTaps = 0;
    row->on(fw::Event::Click, [&] { ++rowTaps; });
    auto cell = label("cell", kAddress, false);
    cell->place({.left = 10, .top = 10, .width = 300, .height = 30});
    row->add(cell);
    table->setRows({row});
    window->add(table);
    settle();

    // The same checks run on a label placed straight in the window and on one inside a table row,
    // where a drag could instead scroll the table or tap the row.
    for (const fw::ViewPtr& v : {link, cell}) {
        SCOPED_TRACE(v->name());
        // From the middle of the address to past its start: the address's first half.
        const QPoint middle = pointIn(v);
        // 400 pixels left of the centre lies beyond the 300-wide label's start, so the selection
        // runs back to the text's first character.
        drag(middle, middle - QPoint(400, 0));
        const std::string half = selected(v).toStdString();
        // More than ten characters, and a prefix of the address: the selection is the run from the
        // text's start to the drag's starting point.
        EXPECT_GT(half.size(), 10u);
        EXPECT_TRUE(kAddress.starts_with(half)) << half;
        EXPECT_EQ(rowTaps, 0);
        copyKey();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), half);
        EXPECT_EQ(static_cast<fw::qt::TableWidget*>(widget(table))->scrollValue(), 0)
            << "the drag selected rather than scrolled";

        // A plain click clears the selection. For the link it also gives the full down, up, click
        // sequence; for the cell it gives one row tap.
        clickAt(pointIn(v));
        EXPECT_EQ(selected(v), "") << "a click clears the selection";
    }
    // Only the link records events: its drag adds "down", "up" and its click adds "down", "up",
    // "click". The cell's click is the single row tap counted below.
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "down", "up", "click"}))
        << "the link's drag ends its touch without a click; its click taps";
    EXPECT_EQ(rowTaps, 1);
}

TEST_F(SelectionTest, TheHighlightLiesOnTheTextAsDrawnAtEveryAlignment) {
    for (const auto align : {fw::TextAlign::Left, fw::TextAlign::Center, fw::TextAlign::Right}) {
        SCOPED_TRACE(static_cast<int>(align));
        auto v = label("text",
                       "Send the amount to\nthe address shown below, then wait for the first "
                       "confirmation.",
                       false);
        v->place({.left = 10, .top = 20, .width = 200, .height = 160});
        v->setTextAlign(align);
        window->add(v);
        settle();
        // Select All tints the whole text, so every drawn line must lie under the tint.
        menuItem(v, 1);  // Select All
        EXPECT_EQ(selected(v).toStdString(), v->text());

        // Each row of ink lies within the row's tint, and no ink is left untinted. Ink at the
        // tint's very edge hides it there: a stroke's width of slack, well under a letter's.
        constexpr int kStroke = 8;
        const QImage shot = grab();
        const QRect box(pointIn(v, {0, 0}), widget(v)->size());
        int inkRows = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            // Start values are empty sentinels. A row with no ink keeps inkTo at -1 and is
            // skipped; a row with ink but no tint keeps tintTo at -1, which fails the second
            // check.
            int inkFrom = box.right(), inkTo = -1, tintFrom = box.right(), tintTo = -1;
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor p = shot.pixelColor(x, y);
                // Dark pixels count as ink. A pixel counts as tint only when blue exceeds red by
                // more than 25, which neither white nor black does.
                if (p.lightness() < 90) {
                    inkFrom = std::min(inkFrom, x);
                    inkTo = std::max(inkTo, x);
                }
                if (p.blue() - p.red() > 25) {
                    tintFrom = std::min(tintFrom, x);
                    tintTo = std::max(tintTo, x);
                }
            }
            if (inkTo < 0) continue;
            ++inkRows;
            EXPECT_GE(inkFrom, tintFrom - kStroke) << "row " << y;
            EXPECT_LE(inkTo, tintTo + kStroke) << "row " << y;
        }
        // More than 40 inked pixel rows shows the text was really drawn, so the checks above did
        // not pass on an empty label.
        EXPECT_GT(inkRows, 40);
        // The label is removed before the next alignment, so each pass grabs only its own label.
        window->remove(v);
    }
}

TEST_F(SelectionTest, ADoubleClickSelectsAWordWhereATapDoesNothingAndTheMenuCopiesOrSelectsAll) {
    auto plain = label("plain", "Address: " + kAddress, false);
    plain->place({.left = 10, .top = 20, .width = 300, .height = 60});
    auto link = label("link", "Copy me", true);
    link->place({.left = 10, .top = 100, .width = 300, .height = 30});
    window->add(plain);
    window->add(link);
    settle();

    QWindow* w = renderer->window()->windowHandle();
    // "Address:" on one line and the address on the next, the two centred in the label's height.
    QTest::mouseDClick(w, Qt::LeftButton, {}, pointIn(plain, {300, 76}));
    settle();
    EXPECT_EQ(selected(plain).toStdString(), kAddress);
    // The clipboard is cleared first, so the text checked next can only come from the menu's Copy.
    QGuiApplication::clipboard()->clear();
    menuItem(plain, 0);  // Copy
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kAddress);
    // After Select All, Ctrl+C copies the whole "Address: " plus the address, not just the word
    // selected before.
    menuItem(plain, 1);  // Select All
    copyKey();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), plain->text());

    // On a tappable label, a double click selects nothing and counts as two clicks. As a press
    // elsewhere, it also clears the plain label's selection.
    QTest::mouseDClick(w, Qt::LeftButton, {}, pointIn(link));
    settle();
    EXPECT_EQ(selected(link), "");
    EXPECT_EQ(selected(plain), "") << "a press elsewhere clears the selection";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "click"), 2) << "a double click taps twice";
}

TEST_F(SelectionTest, ARightClickKeepsTheSelectionAndItsMenuCopiesItAtTheWindowsScale) {
    auto confirm = label("confirm", "Send to " + kAddress + "?", false);
    confirm->place({.left = 10, .top = 20, .width = 300, .height = 60});
    window->add(confirm);
    settle();
    QWindow* w = renderer->window()->windowHandle();
    // The same point as the double click in the previous test: on the line that holds the address.
    const QPoint onAddress = pointIn(confirm, {300, 76});
    QTest::mouseDClick(w, Qt::LeftButton, {}, onAddress);
    settle();
    EXPECT_EQ(selected(confirm).toStdString(), kAddress) << "without the question mark";

    QGuiApplication::clipboard()->clear();
    // A right press and release leaves the selection in place and opens the context menu, which is
    // read back below as the active popup.
    QTest::mousePress(w, Qt::RightButton, {}, onAddress);
    QTest::mouseRelease(w, Qt::RightButton, {}, onAddress);
    settle();
    EXPECT_EQ(selected(confirm).toStdString(), kAddress) << "the right click cleared it";
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu";
    // The menu's pixel font size is the label's 14 multiplied by the renderer's scale.
    EXPECT_EQ(menu->font().pixelSize(), static_cast<int>(14 * kScale)) << "drawn at 1x";
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[0]->trigger();
    menu->close();
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kAddress);
}

TEST(TextSelectionWords, ADoubleClickTakesTheWordWithoutThePunctuationAroundIt) {
    QWidget owner;
    // A bare QWidget owns the selection, so word selection is tested without a renderer or a
    // window.
    fw::qt::TextSelection selection(&owner, 1);
    const std::pair<QString, QString> cases[] = {
        {"to 1BoatSLRHtKNngkdXEeobR76b53LETtpyT?", "1BoatSLRHtKNngkdXEeobR76b53LETtpyT"},
        {"fee (0.6%).", "0.6"},
        {"has been sent.", "sent"},
        {"code ZVX-BTC-8KQ2-MW4T-P7RA, worth", "ZVX-BTC-8KQ2-MW4T-P7RA"},
        {"\"alice\"", "alice"},
        {"a ?! b", "?!"},  // nothing but punctuation: taken as it is
    };
    // Each case points at the word's last character. In "fee (0.6%).", "0.6" starts at 5, so the
    // index is 5 + 3 - 1 = 7, the "6"; the selection must leave out "(" and "%).".
    for (const auto& [text, word] : cases) {
        // The point lies on the word's last character.
        selection.selectWord(text, static_cast<int>(text.indexOf(word) + word.size() - 1));
        EXPECT_EQ(selection.selectedText(), word) << text.toStdString();
    }
}

TEST_F(SelectionTest, AnAlertsTextIsSelectedAndCopiedWhileTheSheetHasTheKeyboard) {
    // A 64-character id, longer than one line of the alert's message.
    const std::string id = "f4184fc596403b9d638783cf57adfe4c75c605f6356fbc91338530e9831e9e16";
    int chosen = -1;
    ui.showAlert(
        {"Success", "Sent.\nTransaction: " + id, {"Return"}, -1, [&](int i) { chosen = i; }});
    settle();
    QWidget* message = renderer->window()->findChild<QWidget*>("alertMessage");
    ASSERT_NE(message, nullptr);
    // From the left of the second line to far below the sheet: that line and all after it.
    const QPoint secondLine =
        message->mapTo(renderer->window(), QPoint(0, message->fontMetrics().lineSpacing() * 3 / 2));
    // 2000 pixels down passes the end of the message, so the selection runs to the last character.
    drag(secondLine, secondLine + QPoint(0, 2000));
    copyKey();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Transaction: " + id);
    EXPECT_EQ(chosen, -1) << "selecting answers nothing";

    // The id is longer than a line: a double click on its second line takes it whole.
    QTest::mouseDClick(
        renderer->window()->windowHandle(), Qt::LeftButton, {},
        secondLine + QPoint(message->width() / 2, message->fontMetrics().lineSpacing()));
    copyKey();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), id);
    EXPECT_EQ(chosen, -1);
}

}  // namespace
}  // namespace quenlio::testing
