#pragma once

#include "framework/net/http.h"

namespace quenlio {

class App;

// The refresh chain: ticker, then (mode 1) open orders, then balances; and the redraws of
// everything that shows those records.
class Updates {
  public:
    explicit Updates(App& app);

    // mode 1: ticker, open orders, balances; mode 3: ticker, balances.
    void reloadAll(int mode);
    void updateOrders();
    void updateBalance();

    // Redraws from the app-wide records.
    void reloadMain();    // header labels and fee notices
    void reloadBuy();     // Buy price (best ask + 0.00001) and total
    void reloadSell();    // Sell price (best bid - 0.00001) and total
    void reloadOrders();  // rows of the Orders table

    fw::HttpClientPtr reloadX;   // ticker step
    fw::HttpClientPtr reload2X;  // open-orders step (the balances step uses app.ost)

  private:
    App& app_;
};

}  // namespace quenlio
