/*
 * Answers the automation protocol one line at a time. handle parses the line as a JSON object; a
 * settle command is answered by re-checking until the transport has nothing in flight and the
 * queue is idle, or until the deadline passes. Every other command goes to run, which acts on the
 * Platform's Ui, scanner, store or manual timers and returns the answer object. A Refused or
 * json::exception thrown along the way becomes an {"ok":false,"error":...} answer.
 */
#include "framework/automation/driver.h"

#include <limits>
#include <stdexcept>

#include "framework/automation/describe.h"

namespace fw {
namespace {

using nlohmann::json;

// A command the driver refuses, answered as {"ok":false,"error":...}.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Produces a compact one-line dump; invalid UTF-8 in a string is replaced instead of throwing, so
// a view text with bad bytes still yields an answer line.
std::string answer(json j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string refusal(const std::string& why) {
    return answer({{"ok", false}, {"error", why}});
}

// A missing field refuses the command; text and integer add a type check on top, so a string "5"
// given for an integer field is refused, not converted.
const json& field(const json& cmd, const char* name) {
    auto it = cmd.find(name);
    if (it == cmd.end()) throw Refused(std::string("missing field \"") + name + "\"");
    return *it;
}

std::string text(const json& cmd, const char* name) {
    const json& v = field(cmd, name);
    if (!v.is_string()) throw Refused(std::string("field \"") + name + "\" must be a string");
    return v.get<std::string>();
}

std::int64_t integer(const json& cmd, const char* name) {
    const json& v = field(cmd, name);
    if (!v.is_number_integer())
        throw Refused(std::string("field \"") + name + "\" must be an integer");
    return v.get<std::int64_t>();
}

// now + ms, held at the ends of the range: a settle may be given any time-out.
std::int64_t deadlineAfter(std::int64_t now, std::int64_t ms) {
    // Example: now 1000 and ms INT64_MAX gives 1000 > 0, so kLast is returned instead of a wrapped
    // sum; now INT64_MIN and ms -1 gives kFirst.
    constexpr auto kLast = std::numeric_limits<std::int64_t>::max();
    constexpr auto kFirst = std::numeric_limits<std::int64_t>::min();
    if (ms > 0 && now > kLast - ms) return kLast;
    if (ms < 0 && now < kFirst - ms) return kFirst;
    return now + ms;
}

}  // namespace

Driver::Driver(Platform& platform, ManualTimers& timers, Later later, Clock clock,
               std::function<void()> quit)
    : platform_(platform),
      timers_(timers),
      later_(std::move(later)),
      clock_(std::move(clock)),
      quit_(std::move(quit)) {}

Size Driver::display() const {
    return {platform_.device().displayWidth, platform_.device().displayHeight};
}

// Commands that act on a view go through here, so they can only reach a view that exists and is
// shown; the view command looks up names itself and also describes hidden views.
ViewPtr Driver::target(const json& cmd) const {
    const std::string name = text(cmd, "name");
    ViewPtr v = platform_.ui.find(name);
    if (!v) throw Refused("no view named \"" + name + "\"");
    if (!platform_.ui.isShown(*v)) throw Refused("view \"" + name + "\" is not shown");
    return v;
}

void Driver::handle(const std::string& line, const Reply& reply) {
    json cmd;
    try {
        cmd = json::parse(line);
    } catch (const json::exception&) {
        // A parse failure and valid JSON that is not an object, such as [1] or 3, get the same
        // refusal.
        reply(refusal("not a JSON object"));
        return;
    }
    if (!cmd.is_object()) {
        reply(refusal("not a JSON object"));
        return;
    }
    try {
        // A "cmd" that is not a string makes value throw a json::exception, which is answered
        // below as a refusal. settle defaults to 10000 ms and replies through reply later, not
        // here.
        if (cmd.value("cmd", "") == "settle") {
            const std::int64_t timeout =
                cmd.contains("timeoutMs") ? integer(cmd, "timeoutMs") : 10000;
            settle(deadlineAfter(clock_(), timeout), reply);
            return;
        }
        reply(answer(run(cmd)));
    } catch (const Refused& e) {
        reply(refusal(e.what()));
    } catch (const json::exception& e) {
        reply(refusal(e.what()));
    }
}

void Driver::settle(std::int64_t deadline, const Reply& reply) {
    // Quiet is checked before the deadline, so a settle with timeoutMs 0 or less still answers ok
    // when nothing is pending.
    if (platform_.transport.inFlight() == 0 && platform_.queue.idle()) {
        reply(answer({{"ok", true}}));
        return;
    }
    if (clock_() >= deadline) {
        reply(answer({{"ok", false},
                      {"error", "still busy"},
                      {"inFlight", platform_.transport.inFlight()}}));
        return;
    }
    // Looked at again as soon as the app may have gone quiet (the runner's `later` does so when
    // the event loop next waits), and at least every 10 ms for the time-out: an answer that came
    // later than the app went quiet would count in every timing taken through the driver.
    later_(10, [this, deadline, reply] { settle(deadline, reply); });
}

json Driver::run(const json& cmd) {
    Ui& ui = platform_.ui;
    const std::string name = text(cmd, "cmd");
    // Each branch adds its own fields to this answer or throws Refused; a command that throws
    // nothing comes back with ok true.
    json out = {{"ok", true}};

    if (name == "tap") {
        ViewPtr v = target(cmd);
        if (cmd.contains("row")) {
            // The row is read before the kind check, so a non-integer row is refused as such even
            // on a view that is not a table; negative rows are rejected before the cast to size_t.
            const auto row = integer(cmd, "row");
            if (v->kind() != ViewKind::TableView) throw Refused("view is not a table");
            if (row < 0 || static_cast<std::size_t>(row) >= v->rows().size())
                throw Refused("no such row");
            ui.tapRow(*v, static_cast<std::size_t>(row));
        } else {
            ui.tap(*v);
        }
    } else if (name == "touchstart") {
        ui.touchDown(*target(cmd));
    } else if (name == "touchend") {
        ui.touchUp(*target(cmd));
    } else if (name == "type") {
        ViewPtr v = target(cmd);
        if (v->kind() != ViewKind::TextField) throw Refused("view is not a text field");
        ui.type(*v, text(cmd, "text"));
    } else if (name == "key") {
        const std::string key = text(cmd, "key");
        if (key != "Return" && key != "Escape") throw Refused("key must be Return or Escape");
        // The focus view is optional; when it is named it must be shown, and handled reports what
        // ui.press returned.
        ViewPtr focus = cmd.contains("name") ? target(cmd) : nullptr;
        out["handled"] = ui.press(key == "Return" ? Key::Return : Key::Escape, focus.get());
    } else if (name == "view") {
        const std::string viewName = text(cmd, "name");
        ViewPtr v = ui.find(viewName);
        if (!v) throw Refused("no view named \"" + viewName + "\"");
        out["view"] = describeView(ui, *v, display(), false);
    } else if (name == "tree") {
        out["windows"] = describeWindows(ui, display());
        out["rootBackground"] = ui.rootBackground();
    } else if (name == "alert") {
        out["alert"] = describeAlert(ui.topAlert());
    } else if (name == "choose") {
        if (!ui.topAlert()) throw Refused("no alert is open");
        // Checked before narrowing, so that 4294967296 cannot turn into button 0.
        const std::int64_t index = integer(cmd, "index");
        if (index < 0 || index > std::numeric_limits<int>::max() ||
            !ui.choose(static_cast<int>(index)))
            throw Refused("no such button");
    } else if (name == "scan") {
        // Only one answer is given per scan: text wins over error, error wins over image, and
        // cancel counts only when its value is true.
        Scanner& s = platform_.scanner;
        if (!s.pending()) throw Refused("no capture is pending");
        if (cmd.contains("text")) {
            s.answerText(text(cmd, "text"));
        } else if (cmd.contains("error")) {
            s.answerError(text(cmd, "error"));
        } else if (cmd.contains("image")) {
            s.answerImage(text(cmd, "image"));
        } else if (cmd.value("cancel", false)) {
            s.cancel();
        } else {
            throw Refused("scan needs text, error, image or cancel");
        }
    } else if (name == "indicator") {
        out["visible"] = ui.indicator().visible();
        out["message"] = ui.indicator().message();
    } else if (name == "advance") {
        timers_.advance(integer(cmd, "ms"));
    } else if (name == "properties") {
        json list = json::array();
        // Each property becomes a [key, value] pair, with "" when get finds no value for a listed
        // key.
        for (const auto& key : platform_.store.keys())
            list.push_back({key, platform_.store.get(key).value_or("")});
        out["properties"] = std::move(list);
    } else if (name == "screenshot") {
        if (!screenshot_) throw Refused("screenshots need the desktop window");
        if (!screenshot_(text(cmd, "path"))) throw Refused("could not write the picture");
    } else if (name == "quit") {
        // The app is asked to quit, yet this command still returns its ok answer.
        quit_();
    } else {
        throw Refused("unknown command \"" + name + "\"");
    }
    return out;
}

}  // namespace fw
