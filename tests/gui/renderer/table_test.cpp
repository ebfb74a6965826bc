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

}  // namespace
}  // namespace quenlio::testing
