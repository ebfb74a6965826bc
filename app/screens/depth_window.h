#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/net/http.h"
#include "framework/ui/view.h"

namespace quenlio {

class App;

// The depth view: the order book of BTC in the active currency as one ladder, the best bids
// above the best asks, loaded by a public request.
class DepthWindow {
  public:
    explicit DepthWindow(App& app);

    fw::ViewPtr depthWindow, depthTable, depthRefresh;
    fw::HttpClientPtr depthX;

    // Loads the book for ourCurrency and adds its rows to what the table holds.
    void getDepth();
    // Adds rows for the entries of `data` from `start` on, at most NUM_ROWS: "Ask" rows below all
    // rows, "Bid" rows above all rows (so bids end up in the reverse of their order in `data`).
    void processDepth(const nlohmann::json& data, std::size_t start, const std::string& type);
    void depthRefreshClick();

  private:
    // The rows of processDepth, all made before any is added; throws on an entry it cannot read.
    std::vector<fw::ViewPtr> makeRows(const nlohmann::json& data, std::size_t start,
                                      const std::string& type);
    void addRows(const std::vector<fw::ViewPtr>& rows, const std::string& type);
    fw::ViewPtr makeRow(const nlohmann::json& entry, const std::string& type);
    void showBook(const nlohmann::json& answer);

    App& app_;
};

}  // namespace quenlio
