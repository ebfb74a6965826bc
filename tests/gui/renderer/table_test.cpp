// Tables: rows stacked at their heights, tapped as rows, scrolled into view.
#include <QWidget>

#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

class TableTest : public RendererTest {
  protected:
    TableTest() {
        auto window = openWindow("#fff");
        table = ui.tableView("table");
        table->place({.left = 10, .top = 40, .width = 300, .height = 120});
        table->setBackgroundColor("transparent");
        std::vector<fw::ViewPtr> rows;
        for (int i = 0; i < 10; ++i) {
            auto row = ui.tableRow("row");
            row->setRowHeight(50);
            row->setBackgroundColor(i % 2 ? "#fff" : "#ffe6c8");
            auto name = ui.label("name", true);
            name->setText("row " + std::to_string(i));
            name->place({.left = 36, .top = 12, .width = 150});
            row->add(name);
            row->on(fw::Event::Click, [this, i] { tapped.push_back(i); });
            rows.push_back(row);
        }
        table->setRows(rows);
        window->add(table);
        settle();
    }

    // Where the row stands inside the table's visible area, in pixels.
    int rowTop(std::size_t i) {
        QWidget* row = widget(table->rows()[i]);
        return row->mapTo(widget(table), QPoint(0, 0)).y();
    }

    fw::ViewPtr table;
    std::vector<int> tapped;
};

TEST_F(TableTest, RowsStackAtTheirHeightsAndATapReachesTheRow) {
    EXPECT_EQ(rowTop(0), 0);
    EXPECT_EQ(rowTop(1), 100);
    EXPECT_EQ(widget(table->rows()[1])->width(), 600);
    // Tapping the label inside the row taps the row.
    clickAt(pointIn(table->rows()[1]->children()[0]));
    EXPECT_EQ(tapped, std::vector<int>{1});
    // Rows below the visible area are cut off by the table.
    const QImage shot = grab();
    EXPECT_TRUE(near(shot.pixelColor(40, 2 * (40 + 120) + 4), Qt::white));
}

TEST_F(TableTest, ScrollingToARowBringsItWhollyIntoViewByTheLeastDistance) {
    table->scrollToRow(7, false);
    settle();
    // The visible area is 240 pixels high and a row 100: row 7 ends at the bottom edge.
    EXPECT_EQ(rowTop(7), 240 - 100);
    table->scrollToRow(3, false);
    settle();
    EXPECT_EQ(rowTop(3), 0);
    clickAt(pointIn(table->rows()[3]));
    EXPECT_EQ(tapped, std::vector<int>{3});
}

TEST_F(TableTest, NewRowsReplaceTheOldOnesAndRowsInsertedAtTheTopPushTheOthersDown) {
    QWidget* oldRow = widget(table->rows()[0]);
    auto fresh = ui.tableRow("row");
    fresh->setRowHeight(30);
    table->insertRowAtTop(fresh);
    settle();
    EXPECT_EQ(rowTop(0), 0);
    EXPECT_EQ(rowTop(1), 60);
    EXPECT_EQ(widget(table->rows()[1]), oldRow);

    table->removeAllRows();
    settle();
    EXPECT_EQ(widget(fresh), nullptr);
}

// The app refills a table with rows made anew; rows built like the ones they replace keep their
// widgets, which then draw and answer for the new rows. A child that differs gets a widget of its
// own and the one it replaces goes.
TEST_F(TableTest, RowsMadeAnewKeepTheWidgetsOfTheRowsTheyReplace) {
    // The pixels of a view's widget in the window, and how many of them are text-black.
    const auto area = [this](const fw::ViewPtr& v) {
        QWidget* w = widget(v);
        return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    };
    const auto ink = [&](const QImage& shot, const fw::ViewPtr& v) {
        return countNear(shot, area(v), Qt::black, 60);
    };
    QImage shot = grab();
    std::vector<QWidget*> rowWidgets, labelWidgets;
    std::vector<int> inkBefore;
    for (const auto& row : table->rows()) {
        rowWidgets.push_back(widget(row));
        labelWidgets.push_back(widget(row->children()[0]));
        inkBefore.push_back(ink(shot, row->children()[0]));
    }

    std::vector<fw::ViewPtr> rows;
    for (int i = 0; i < 3; ++i) {
        auto row = ui.tableRow("row");
        row->setRowHeight(50);
        row->setBackgroundColor("#c8e6ff");
        auto child = i == 2 ? ui.imageView("flag", true) : ui.label("name", true);
        if (i == 2)
            child->setImage("img/green.png");
        else
            child->setText(i == 0 ? "row 0" : "a changed text");
        child->place({.left = 36, .top = 12, .width = 150});
        row->add(child);
        row->on(fw::Event::Click, [this, i] { tapped.push_back(100 + i); });
        rows.push_back(row);
    }
    table->setRows(rows);
    shot = grab();

    for (int i = 0; i < 3; ++i) EXPECT_EQ(widget(rows[i]), rowWidgets[i]) << i;
    EXPECT_EQ(widget(rows[0]->children()[0]), labelWidgets[0]);
    EXPECT_EQ(widget(rows[1]->children()[0]), labelWidgets[1]);
    EXPECT_NE(widget(rows[2]->children()[0]), labelWidgets[2]) << "a picture took a label's widget";
    EXPECT_EQ(rowWidgets[2]->findChildren<QWidget*>().size(), 1u) << "the old label stayed";
    // The kept widgets draw the new rows: their colour, their texts, the picture.
    EXPECT_TRUE(
        near(shot.pixelColor(area(rows[0]).topLeft() + QPoint(4, 4)), QColor(0xc8, 0xe6, 0xff)));
    EXPECT_EQ(ink(shot, rows[0]->children()[0]), inkBefore[0]);
    EXPECT_GT(ink(shot, rows[1]->children()[0]), inkBefore[1] + 20);
    EXPECT_GT(countNear(shot, area(rows[2]->children()[0]), kGreen, 8), 0);
    // A tap on a kept widget reaches the new row.
    clickAt(pointIn(rows[1]));
    EXPECT_EQ(tapped, std::vector<int>{101});
}

}  // namespace
}  // namespace quenlio::testing
