// The automation driver on any command lines (one per input line) over a small screen: a
// window with a field, a button that opens an alert, a table of rows that reload the table, a
// view that is not shown, a pending scan, a request in flight and a timer. Every line gets
// exactly one answer, a JSON object with "ok", whatever it holds.
#include "framework/automation/driver.h"
#include "framework/net/scripted_transport.h"
#include "framework/store/sqlite_store.h"
#include "fuzz/fuzz_check.h"

#include <deque>
#include <limits>
#include <string>

namespace {

using nlohmann::json;

struct Model {
    explicit Model(fw::PropertyStore& store)
        : platform{ui, queue, timers, transport, store, scanner, settings},
          driver(
              platform, timers,
              [this](int, std::function<void()> f) { later.push_back(std::move(f)); },
              [this] { return now; }, [this] { ++quits; }) {
        settings.device = {"iphone", "model", "mac", 320, 568};
        auto window = ui.window("start");
        auto field = ui.textField("pin");
        auto button = ui.button("go");
        button->on(fw::Event::Click, [this] {
            ui.showAlert({"Sure?", "Really", {"Yes", "No"}, 1, [this](int i) {
                              if (i == 0) ui.showAlert({"Done", "", {"Return"}, -1, nullptr});
                          }});
        });
        auto table = ui.tableView("rows");
        // The rows' handlers hold the table by reference: a handler holding the table's ViewPtr
        // would keep it alive for ever.
        fillRows(*table);
        window->add(field);
        window->add(button);
        window->add(table);
        ui.open(window);
        ui.button("hidden");
        scanner.capture([](const std::string&) {}, [](const std::string&) {});
        timers.startOneShot(300000, [this] {
            ui.showAlert({"Idle", "Closed", {"Return"}, -1, nullptr});
        });
        auto client = platform.createHttpClient();
        client->open("POST", "https://x.test/a");
        client->send("a=1");
    }

    void fillRows(fw::View& table) {
        std::vector<fw::ViewPtr> rows;
        for (int i = 0; i < 3; ++i) {
            auto row = ui.tableRow("row");
            row->on(fw::Event::Click, [this, &table] { fillRows(table); });
            rows.push_back(row);
        }
        table.setRows(std::move(rows));
    }

    // Runs one line and whatever it leaves for later; the clock moves 5 ms per later step, and
    // requests in flight are answered after a while, so that even a settle with no time-out ends.
    void run(const std::string& line) {
        const bool mustRefuse = choosesNoButton(json::parse(line, nullptr, false));
        int answers = 0;
        driver.handle(line, [&](const std::string& answer) {
            ++answers;
            const json parsed = json::parse(answer, nullptr, false);
            FUZZ_CHECK(parsed.is_object() && parsed.contains("ok") && parsed["ok"].is_boolean());
            if (mustRefuse) FUZZ_CHECK(parsed["ok"] == false);
        });
        for (int step = 0; !later.empty(); ++step) {
            FUZZ_CHECK(step < 10000);
            if (step == 100) {
                while (!transport.waiting().empty()) transport.respond(200, "{}");
            }
            auto next = std::move(later.front());
            later.pop_front();
            now += 5;
            next();
        }
        FUZZ_CHECK(answers == 1);
    }

    // A "choose" whose integer index names no button of the top alert (or with no alert open).
    bool choosesNoButton(const json& cmd) const {
        if (!cmd.is_object() || cmd.value("cmd", json()) != "choose") return false;
        const auto index = cmd.find("index");
        if (index == cmd.end() || !index->is_number_integer()) return false;
        const std::size_t buttons = ui.topAlert() ? ui.topAlert()->buttons.size() : 0;
        if (index->is_number_unsigned()) return index->get<std::uint64_t>() >= buttons;
        const auto value = index->get<std::int64_t>();
        return value < 0 || static_cast<std::uint64_t>(value) >= buttons;
    }

    fw::Settings settings;
    fw::Ui ui;
    fw::ManualEventQueue queue;
    fw::ManualTimers timers;
    fw::ScriptedTransport transport;
    fw::Scanner scanner;
    fw::Platform platform;
    std::deque<std::function<void()>> later;
    std::int64_t now = 0;
    int quits = 0;
    fw::Driver driver;
};

// Opened once: nothing the driver can be told writes to the store, and opening SQLite for every
// input would slow the fuzzer down several times.
fw::PropertyStore& sharedStore() {
    static fw::SqliteStore store(":memory:");
    static const bool seeded = (store.set("nonce", "7"), true);
    (void)seeded;
    return store;
}

// Lines the fuzzer leaves out: a scan answered with an image reads that file, and a fuzzer must
// not open files of its own choice.
bool leftOut(const std::string& line) {
    const json cmd = json::parse(line, nullptr, false);
    return cmd.is_object() && cmd.contains("image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Model model(sharedStore());
    std::string_view rest = fuzz::text(data, size);
    for (int lines = 0; !rest.empty() && lines < 64; ++lines) {
        const auto [line, after] = fuzz::splitAt(rest, '\n');
        rest = after;
        const std::string command(line);
        if (!leftOut(command)) model.run(command);
    }
    return 0;
}
