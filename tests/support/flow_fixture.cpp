/*
 * Implements the FlowTest helpers. start() joins the in-process pieces into one Platform and
 * builds the App on it; the other helpers find views, answer alerts and read the requests for the
 * tests.
 */
#include "tests/support/flow_fixture.h"

#include "include/aes.h"
#include "include/utf16.h"

namespace quenlio::testing {

FlowTest::FlowTest() = default;

void FlowTest::start() {
    // The Platform is built from the fixture's own pieces, so the app sees the same ui, store and
    // transport the test drives. Seed the store and settings before this call.
    platform = std::make_unique<fw::Platform>(fw::Platform{ui, queue, timers, transport, store, scanner, settings});
    app = std::make_unique<App>(*platform);
}

fw::View& FlowTest::view(const std::string& name) {
    auto v = ui.find(name);
    if (!v) throw std::runtime_error("no view named " + name);
    return *v;
}

bool FlowTest::shown(const std::string& name) {
    auto v = ui.find(name);
    return v && ui.isShown(*v);
}

void FlowTest::tap(const std::string& name) { ui.tap(view(name)); }

void FlowTest::tapRow(const std::string& table, std::size_t index) { ui.tapRow(view(table), index); }

void FlowTest::type(const std::string& name, const std::string& text) { ui.type(view(name), text); }

void FlowTest::choose(int index) {
    // A failing ASSERT here only leaves this helper, not the test, so the caller goes on after a
    // failure.
    ASSERT_NE(alert(), nullptr) << "no alert is open";
    ASSERT_TRUE(ui.choose(index));
}

void FlowTest::choose(const std::string& button) {
    ASSERT_NE(alert(), nullptr) << "no alert is open";
    const auto& buttons = alert()->buttons;
    // Picks the first button whose caption matches exactly.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == button) {
            ui.choose(static_cast<int>(i));
            return;
        }
    }
    FAIL() << "the alert has no button " << button;
}

std::string FlowTest::header(const fw::HttpRequest& r, const std::string& name) {
    // Names match case-sensitively and the first match wins. An absent header gives an empty
    // string.
    for (const auto& [k, v] : r.headers)
        if (k == name) return v;
    return {};
}

std::string FlowTest::path(const fw::HttpRequest& r) {
    const auto scheme = r.url.find("://");
    const auto slash = r.url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : r.url.substr(slash);
}

std::string FlowTest::container(const std::string& secret, const std::string& pin) {
    // Both the secret and the PIN go in as UTF-16.
    return Aes::Ctr::encrypt(utf8ToUtf16(secret), utf8ToUtf16(pin), 128);
}

}  // namespace quenlio::testing
