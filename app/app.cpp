/*
 * Builds the app's shared records and every screen unit, and holds the functions all screens
 * share: folding exchange answers into the rights, ticker, balance and orders records, alerts, and
 * sending requests. A signed request draws its nonce from the store-backed counter, holds its
 * bytes until that count is on disk, and signs the form body under soSecret, which makeSigningKey
 * must first derive from secret. counterFloor, storedCounter, keepCounterAhead and nonce share
 * logsLostCounted, so each new loss of stored writes makes the counter jump to the current time
 * once. The destructor wipes the three credential strings.
 */
#include "app/app.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "app/busy_guard.h"
#include "app/currency_view.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/nonce_counter.h"
#include "app/password_view.h"
#include "app/profile_view.h"
#include "app/qr_windows.h"
#include "app/saving.h"
#include "app/scan_api_window.h"
#include "app/screens/depth_window.h"
#include "app/screens/history_window.h"
#include "app/screens/home_window.h"
#include "app/screens/live_window.h"
#include "app/screens/merchant_window.h"
#include "app/screens/order_form.h"
#include "app/screens/voucher_window.h"
#include "app/screens/withdraw_window.h"
#include "app/top_window.h"
#include "app/updates.h"
#include "include/base64.h"
#include "include/sha512.h"
#include "include/strip_tags.h"

namespace quenlio {

// The fixed order of currency codes: initialBalance makes one balance key per code from it, and
// the wallet list shows its rows in this order.
const std::vector<std::string> App::currencies = {"BTC", "USD", "EUR", "JPY", "CAD", "GBP",
                                                  "CHF", "RUB", "AUD", "SEK", "DKK", "HKD",
                                                  "PLN", "CNY", "SGD", "THB", "NZD"};

// Read only through symbolOf; a code absent here is shown as the code itself.
const std::map<std::string, std::string> App::symbols = {
    {"BTC", "\u0E3F"},  {"USD", "$"},      {"EUR", "\u20AC"}, {"JPY", "\u00A5"},
    {"CAD", "$"},       {"GBP", "\u00A3"}, {"CHF", "CHF"},    {"RUB", "\u0440\u0443\u0431"},
    {"AUD", "$"},       {"SEK", "kr"},     {"DKK", "kr"},     {"HKD", "$"},
    {"PLN", "z\u0142"}, {"CNY", "\u5143"}, {"SGD", "$"},      {"THB", "\u0E3F"},
    {"NZD", "$"}};

namespace {

// Every balance key starts as an empty text, the code lowercased plus "s", so "BTC" becomes
// "btcs"; the arithmetic lowercasing holds only for the uppercase letters the fixed list contains.
json initialBalance() {
    json b = json::object();
    for (const auto& code : App::currencies) {
        std::string key;
        for (char c : code) key += static_cast<char>(c - 'A' + 'a');
        b[key + "s"] = "";
    }
    return b;
}

json initialTicker() {
    return {{"high", 0}, {"low", 0}, {"vol", 0}, {"buy", 0}, {"sell", 0}, {"last", 0}, {"vwap", 0}};
}

// OPENSSL_cleanse overwrites the bytes before clear, so the content is gone from that buffer
// rather than merely released; an empty string has nothing to overwrite.
void wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// Lowercases letters only and leaves any other character as it is, so "USD" gives "usds", the same
// key initialBalance made.
std::string lowerKey(const std::string& code) {
    std::string key;
    for (char c : code) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return key + "s";
}

}  // namespace

// The device name joins the model and the MAC with a dot.
App::App(fw::Platform& p)
    : platform(p),
      ui(p.ui),
      actInd(p.ui.indicator()),
      sites(Sites::make(p.settings.exchange, p.settings.site)),
      appId(p.settings.appId),
      deviceName(p.device().model + "." + p.device().mac),
      balance(initialBalance()),
      ticker(initialTicker()) {
    ui.setRootBackground("#fff");
    actInd.hide();

    // Each unit's set-up uses only what the units before it have set up.
    scanAPIWindow = std::make_unique<ScanAPIWindow>(*this);
    profileView = std::make_unique<ProfileView>(*this);
    homeWindow = std::make_unique<HomeWindow>(*this);
    buyWindow = std::make_unique<OrderForm>(*this, OrderForm::Side::Buy);
    historyWindow = std::make_unique<HistoryWindow>(*this);
    sellWindow = std::make_unique<OrderForm>(*this, OrderForm::Side::Sell);
    voucherWindow = std::make_unique<VoucherWindow>(*this);
    liveWindow = std::make_unique<LiveWindow>(*this);
    depthWindow = std::make_unique<DepthWindow>(*this);
    merchantWindow = std::make_unique<MerchantWindow>(*this);
    withdrawWindow = std::make_unique<WithdrawWindow>(*this);
    currencyView = std::make_unique<CurrencyView>(*this);
    passwordView = std::make_unique<PasswordView>(*this);
    updates = std::make_unique<Updates>(*this);
    mainMenu = std::make_unique<MainMenu>(*this);
    mainWindow = std::make_unique<MainWindow>(*this);
    qrWindows = std::make_unique<QrWindows>(*this);
    topWindow = std::make_unique<TopWindow>(*this);
}

// The credentials are overwritten in place before the members themselves are destroyed.
App::~App() {
    wipe(api);
    wipe(secret);
    wipe(soSecret);
}

std::string App::symbolOf(const std::string& code) {
    auto it = symbols.find(code);
    return it == symbols.end() ? code : it->second;
}

// Rights are reset on each call, so a right missing from the new list is dropped; input that is
// not an array leaves all rights false, and unknown or non-string entries are skipped.
void App::setRights(const json& names) {
    rights = Rights{};
    if (!names.is_array()) return;
    for (const auto& n : names) {
        if (!n.is_string()) continue;
        const auto name = n.get<std::string>();
        if (name == "deposit")
            rights.deposit = true;
        else if (name == "get_info")
            rights.get_info = true;
        else if (name == "trade")
            rights.trade = true;
        else if (name == "withdraw")
            rights.withdraw = true;
        else if (name == "merchant")
            rights.merchant = true;
    }
}

void App::setTicker(const json& answer) {
    // A missing result member reads as null, which is never equal to "success", so such an answer
    // leaves the ticker untouched.
    if (member(answer, "result") != "success") return;
    const json& figures = member(answer, "return");
    for (const char* figure : {"high", "low", "vol", "buy", "sell", "last", "vwap"}) {
        const json& entry = member(figures, figure);
        // Only figures given as an object with a value change; an answer with just last.value =
        // 500 updates last alone and keeps the other six.
        if (entry.is_object() && entry.contains("value")) ticker[figure] = entry["value"];
    }
}

void App::setBalance(const json& answer) {
    // Only BTC and the currency in use are taken; a missing or null member keeps the earlier text.
    if (const json& btcs = member(answer, "btcs"); !btcs.is_null()) balance["btcs"] = btcs;
    // For ourCurrency "EUR" the key is "eurs".
    const std::string key = lowerKey(ourCurrency);
    if (const json& other = member(answer, key); !other.is_null()) balance[key] = other;
}

void App::setOrders(const json& answer) {
    const json& list = member(answer, "orders");
    // The orders are replaced only when the answer carries a non-null orders member; otherwise the
    // previous list stays.
    if (!list.is_null()) orders = list;
}

void App::alertDialog(const std::string& title, const json& message) {
    // The message is turned into text first, so numbers and objects can be shown too, and its tags
    // are stripped; the alert offers a single Return button.
    ui.showAlert({title, strip_tags(textOf(message)), {"Return"}, -1, nullptr});
}

double App::layoutHeight(double designHeight) const {
    return fw::displayHeightRule(designHeight, platform.device().displayWidth,
                                 platform.device().displayHeight);
}

// The current Unix time in milliseconds is above any count that one request at a time could
// have reached, so the exchange takes the next request.
std::uint64_t App::counterFloor(std::uint64_t last) {
    const int lost = platform.store.logsLost();
    // An unchanged loss count means no writes were lost since the last look, so the stored value
    // stands.
    if (lost == logsLostCounted) return last;
    // Recorded before the jump, so one loss moves the counter ahead only once; nonce puts the old
    // count back when the draw then fails.
    logsLostCounted = lost;
    // max keeps a stored count that is already above the clock.
    return std::max(last, unixMilliseconds());
}

// A count read after the store lost writes tells nothing of the last value: the counter goes on
// from the current time (counterFloor).
std::uint64_t App::storedCounter() {
    return counterFloor(lastCount(platform.store.get("nonce")));
}

// A log damaged since the last write takes the counter's latest values with it. The store reads
// its files afresh here, as the next start will, so that a loss is found before the quit's last
// write: the counter then steps ahead before the store closes, or the next run would draw counts
// the exchange has seen.
void App::keepCounterAhead() noexcept {
    // A failed re-read is ignored; the check below still runs on whatever the store holds.
    try {
        platform.store.readFilesAfresh();
    } catch (const fw::StoreError&) {
    }
    try {
        // counterFloor changes logsLostCounted only when it meets a new loss, so the jumped value
        // is written only in that case.
        const int counted = logsLostCounted;
        const std::uint64_t last = storedCounter();
        if (logsLostCounted != counted) platform.store.set("nonce", std::to_string(last));
    } catch (const fw::StoreError&) {
    }
}

std::string App::nonce(fw::PendingSync* durable) {
    const int counted = logsLostCounted;
    try {
        // The lambda lets the counter helper apply counterFloor to the count it reads, with this
        // App's loss bookkeeping.
        return takeNextNonce(
            platform.store, [this](std::uint64_t last) { return counterFloor(last); }, durable);
    } catch (...) {
        logsLostCounted = counted;  // nothing was stored: the next draw must step ahead again
        throw;
    }
}

void App::makeSigningKey() {
    // The old key is overwritten before it is replaced, so no copy of it stays in that buffer.
    wipe(soSecret);
    // soSecret holds the bytes of secret base64-decoded, which signData uses as the key.
    soSecret = base64_decode(str2rstr_utf8(secret));
}

std::string App::signData(const std::string& body) const {
    // Rest-Sign is computed over the exact body bytes that are sent, so the body must not change
    // after this call.
    return rstr2b64(rstr_hmac_sha512(soSecret, str2rstr_utf8(body)));
}

fw::HttpClientPtr App::request(Request r) {
    // An empty busy message leaves the indicator as it is, whatever another request shows.
    if (!r.busy.empty()) {
        actInd.setMessage(r.busy);
        actInd.show();
    }
    auto client = platform.createHttpClient();
    client->setTimeout(HTTP_TIMEOUT);
    if (r.sign) {
        // The count is synced while the connection's handshake waits for the server; no byte of
        // the request goes out before it is on disk, and a count that cannot be put there is
        // never sent.
        fw::PendingSync durable;
        const std::optional<std::string> drawn = drawNonce(*this, &durable);
        if (!drawn) return nullptr;  // not stored, so never sent
        // Every field named nonce gets the drawn value before formBody builds the body that is
        // then signed.
        for (auto& [name, value] : r.fields)
            if (name == "nonce") value = *drawn;
        // The pending sync is copied into the hold, so the check stays valid after this call
        // returns.
        client->holdUntil([durable]() mutable { return nonceOnDisk(durable); });
    }
    client->open(r.method, r.url);
    if (r.tail) client->keepTail(r.tail);
    if (r.atMostOnce) client->sendAtMostOnce();
    // With body false the signature covers an empty string.
    const std::string body = r.body ? formBody(r.fields) : std::string();
    if (r.sign) {
        client->setRequestHeader("Rest-Key", api);
        client->setRequestHeader("Rest-Sign", signData(body));
    }
    for (const auto& [name, value] : r.headers) client->setRequestHeader(name, value);

    // Read here because r is moved into onLoad below.
    const bool hasBody = r.body;
    auto hide = [this] { actInd.hide(); };
    auto onError = r.onError ? r.onError : [this](const json& error) {
        actInd.hide();
        alertDialog("Error", error);
    };
    auto onOther = r.onOther ? r.onOther : hide;
    auto onFailure = r.onFailure ? r.onFailure : [this](const std::string& description) {
        actInd.hide();
        alertDialog("Error", description);
    };
    // Taken after the indicator was shown above, so the wrappers hide only this request's message
    // and never a newer one.
    const std::string busyShown = busyShownBy(actInd);
    auto onLoad = [r = std::move(r), onError, onOther](fw::HttpClient& c) {
        // Any status other than 200, or a ready state short of done, goes to onOther without the
        // body being read.
        if (c.status() != 200 || c.readyState() != fw::HttpClient::Done) return onOther();
        // Text replies skip JSON parsing and the error check entirely.
        if (r.reply == Request::Reply::Text) {
            if (r.onText) r.onText(c.responseText(), c);
            return;
        }
        auto answer = parseAnswer(c.responseText());
        // A body that is not JSON, or a JSON array or number, counts as other.
        if (!answer || !answer->is_object()) return onOther();
        if (r.consultError) {
            const json& error = member(*answer, "error");
            // An error member that is present but null counts as no error, so an answer with
            // "error": null reaches onAnswer.
            if (answer->contains("error") && !error.is_null()) return onError(error);
        }
        if (r.onAnswer) r.onAnswer(*answer);
    };
    // Both handlers are wrapped so that a throw inside them still hides this request's busy
    // message.
    client->onLoad(hidingBusyWhenStopped(actInd, busyShown, std::move(onLoad)));
    client->onError(hidingBusyWhenStopped(
        actInd, busyShown,
        [onFailure](fw::HttpClient&, const std::string& description) { onFailure(description); }));

    // Without a body, send takes no argument and no Content-Type header is set.
    if (hasBody) {
        client->setRequestHeader("Content-Type",
                                 "application/x-www-form-urlencoded; charset=UTF-8");
        client->send(body);
    } else {
        client->send();
    }
    return client;
}

}  // namespace quenlio
