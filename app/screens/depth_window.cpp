#include "app/screens/depth_window.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/app.h"
#include "app/formatting.h"
#include "app/main_window.h"
#include "app/widgets.h"

namespace quenlio {
namespace {

// The row whose place the table scrolls to after a load: the fourth ask of a full ladder, so the
// best two bids and the best four asks stand in view on a 480-unit display.
constexpr std::size_t kScrollRow = App::NUM_ROWS + 3;

// Book figures come as numbers; a decimal text is read as one. Anything else ends the load's
// handler, as every formatting failure does.
double figure(const json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string())
        if (auto n = readNumber(value.get<std::string>())) return *n;
    throw std::invalid_argument("book figure is not a number");
}

const json& at(const json& entry, std::size_t index) {
    static const json none;
    return entry.is_array() && index < entry.size() ? entry[index] : none;
}

fw::ViewPtr rowLabel(fw::Ui& ui, const char* name, const std::string& text,
                     const fw::Placement& placement) {
    auto label = ui.label(name, true);
    label->setText(text);
    label->place(placement);
    label->apply({.color = "#000", .font = fw::Font{"", 16, false}});
    return label;
}

}  // namespace

DepthWindow::DepthWindow(App& app) : app_(app) {
    fw::Ui& ui = app_.ui;
    depthWindow = ui.view("depthWindow");
    depthWindow->place({.top = 122, .width = 320, .height = app_.layoutHeight(310)});

    depthTable = ui.tableView("depthTable");
    depthTable->place({.top = 0, .height = app_.layoutHeight(310)});
    depthWindow->add(depthTable);

    depthRefresh = refreshControl(ui, "depthRefresh", [this] { depthRefreshClick(); });
}

void DepthWindow::getDepth() {
    const std::string code = app_.ourCurrency;
    depthX = app_.request(Request{
        .busy = "Loading Depth",
        .url = app_.sites.getDepth,
        .fields = {{"Currency", code}},
        .consultError = false,  // a book that comes with an error is still a book
        .onAnswer =
            [this, code](const json& answer) {
                // The book of a currency no longer chosen is dropped: the currency change has
                // emptied the ladder, and the next visit loads the chosen currency's book.
                if (code != app_.ourCurrency) return app_.actInd.hide();
                showBook(answer);
            },
    });
}

void DepthWindow::showBook(const json& answer) {
    const json& bids = member(answer, "bids");
    const json& asks = member(answer, "asks");
    if (!bids.is_array() || !asks.is_array()) {
        // No book to show: the ladder and gotDepth stay as they are; an error text is reported.
        app_.actInd.hide();
        if (const json& error = member(answer, "error"); !error.is_null())
            app_.alertDialog("Error", error);
        return;
    }
    // Both sides come in ascending price order. The ladder shows the 14 best of each side and
    // drops nothing: the highest bids with the best one last, directly above the lowest asks
    // with the best one first. depthBids keeps the bids best first, depthAsks the asks as sent.
    json reversedBids = json::array();
    for (auto it = bids.rbegin(); it != bids.rend(); ++it) reversedBids.push_back(*it);
    // Every row is made before the first one is added: an entry that cannot be read leaves the
    // ladder and the records as they were, so a later load never adds to half a book.
    auto askRows = makeRows(asks, 0, "Ask");
    auto bidRows = makeRows(reversedBids, 0, "Bid");
    app_.depthBids = std::move(reversedBids);
    app_.depthAsks = asks;
    addRows(askRows, "Ask");
    addRows(bidRows, "Bid");
    app_.gotDepth = 1;
    // A short ladder has no row 17: its last row is brought into view instead.
    if (const auto count = depthTable->rows().size(); count > 0)
        depthTable->scrollToRow(std::min(kScrollRow, count - 1), true);
    app_.actInd.hide();
}

void DepthWindow::processDepth(const json& data, std::size_t start, const std::string& type) {
    addRows(makeRows(data, start, type), type);
}

std::vector<fw::ViewPtr> DepthWindow::makeRows(const json& data, std::size_t start,
                                               const std::string& type) {
    std::vector<fw::ViewPtr> rows;
    if (!data.is_array()) return rows;
    const std::size_t end = std::min(data.size(), start + App::NUM_ROWS);
    for (std::size_t i = start; i < end; ++i) rows.push_back(makeRow(data[i], type));
    return rows;
}

void DepthWindow::addRows(const std::vector<fw::ViewPtr>& rows, const std::string& type) {
    for (const auto& row : rows) {
        if (type == "Bid")
            depthTable->insertRowAtTop(row);
        else
            depthTable->appendRow(row);
    }
}

fw::ViewPtr DepthWindow::makeRow(const json& entry, const std::string& type) {
    fw::Ui& ui = app_.ui;
    const std::string price = App::symbolOf(app_.ourCurrency) + realNumber(figure(at(entry, 0)));
    const std::string amount = realNumber(figure(at(entry, 1)));

    auto row = ui.tableRow("depth_row");
    row->setRowHeight(50);
    row->setBackgroundColor(type == "Bid" ? "#ffe6c8" : "#fff");
    auto dType = rowLabel(ui, "dType", type, {.left = 0, .top = 12, .width = 40});
    dType->setTextAlign(fw::TextAlign::Right);
    row->add(dType);
    row->add(rowLabel(ui, "dPrice", price, {.left = 60, .top = 12}));
    row->add(rowLabel(ui, "dAmount", amount, {.left = 190, .top = 12}));
    return row;
}

void DepthWindow::depthRefreshClick() {
    app_.mainWindow->resetTimeout();
    depthTable->removeAllRows();
    getDepth();
}

}  // namespace quenlio
