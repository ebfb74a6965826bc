#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "framework/net/http.h"
#include "framework/ui/view.h"

namespace quenlio {

class App;

// The Orders view: one row per open order; a row tap (with the right trade) offers the cancel.
class HomeWindow {
  public:
    explicit HomeWindow(App& app);

    fw::ViewPtr homeWindow, orderTable, homeRefresh;
    fw::HttpClientPtr deleteX;

    // Rows for orderTable, one per entry of app.orders, each with its own tap handler.
    std::vector<fw::ViewPtr> createData();
    // Cancels the order; oid and type go back exactly as the order list carried them.
    void delete_order(const nlohmann::json& oid, const nlohmann::json& type);
    void homeRefreshClick();

  private:
    fw::ViewPtr makeRow(const nlohmann::json& order);
    void rowClick(const nlohmann::json& oid, const nlohmann::json& type);

    App& app_;
};

}  // namespace quenlio
