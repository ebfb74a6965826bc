#pragma once

#include <string>

#include "framework/net/http.h"
#include "framework/ui/view.h"

namespace quenlio {

class App;

// The history view: the latest entries of the BTC wallet's and the active currency's history in
// two tabs, each loaded as CSV by a signed request. A row that records a voucher creation shows
// the voucher's code again when tapped.
class HistoryWindow {
  public:
    explicit HistoryWindow(App& app);

    fw::ViewPtr historyWindow, otherLink, btcLink, historyTableBTC, historyTableOther,
        historyRefresh;
    fw::ViewPtr historyView;         // the table shown
    fw::ViewPtr historyLinkCurrent;  // the tab label of the table shown
    fw::HttpClientPtr historyBTCX, historyOtherX;

    // Loads one history: "BTC" or the active currency code.
    void getHistory(const std::string& wallet);
    // Shows a tab, loading its history first when it has not been requested yet.
    void doHistoryTabChange(const fw::ViewPtr& table, const fw::ViewPtr& label,
                            const std::string& wallet);
    void downloadHistoryBTC();
    void downloadHistoryOther();
    // Replaces the wallet's table with the rows of one answer, read whole first.
    void processHistory(const std::string& text, const std::string& wallet);
    void historyRefreshClick();

  private:
    fw::ViewPtr makeRow(const std::string& when, const std::string& description,
                        const std::string& balance);
    void rowClick(const fw::View& row);

    App& app_;
    // Each history acts only on its latest request; a request knows itself by its number.
    unsigned btcRequests_ = 0, otherRequests_ = 0;
};

}  // namespace quenlio
