#pragma once

#include <string>

#include "framework/net/http.h"
#include "framework/ui/view.h"

namespace quenlio {

class App;

// The twin Buy and Sell views: one limit order on BTC / ourCurrency.
// Members carry generic names; the Ui registers each view under its side's own name:
//   window  -> buyWindow   / sellWindow      amount   -> buyAmount  / sellAmount
//   amount_ -> buyAmount_  / sellAmount_     price    -> buyPrice   / sellPrice
//   price_  -> buyPrice_   / sellPrice_      price__  -> buyPrice__ / sellPrice__
//   total   -> buyTotal    / sellTotal       total_   -> buyTotal_  / sellTotal_
//   now     -> buyNow      / sellNow         zolvex   -> buyZolvex  / sellZolvex
//   refresh -> buyRefresh  / sellRefresh     x (client) -> buyX     / sellX
// So app.buyWindow->window is the view buyWindow, app.sellWindow->refresh is sellRefresh.
class OrderForm {
  public:
    enum class Side { Buy, Sell };
    OrderForm(App& app, Side side);

    fw::ViewPtr window, amount, amount_, price, price_, price__, total, total_, now, zolvex,
        refresh;
    fw::HttpClientPtr x;

    Side side() const { return side_; }
    // The view name of this side for a template name ("Amount" -> "buyAmount").
    std::string nameOf(const std::string& suffix) const;

    // When the ticker holds this side's figure: writes the price it suggests (best ask + 0.00001 /
    // best bid - 0.00001) and recomputes the total.
    void prefill();
    // total_ = symbol of ourCurrency + realNumber(amount x price); left as it is while either
    // field holds no number.
    void updateTotal();
    // Handlers: the change of amount or price, the order button, the refresh control.
    void fieldChange();
    void nowClick();
    void refreshClick();

  private:
    App& app_;
    const Side side_;
};

}  // namespace quenlio
