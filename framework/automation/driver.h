#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/core/timers.h"
#include "framework/runtime/platform.h"

namespace fw {

// The automation driver: one JSON command per line in, one JSON answer per command out.
// The protocol is documented in docs/automation.md.
class Driver {
  public:
    using Reply = std::function<void(const std::string& line)>;
    // Schedules a re-check: as soon as the app may have gone quiet, after the milliseconds given
    // at the latest (the settle command waits this way).
    using Later = std::function<void(int ms, std::function<void()>)>;
    // Milliseconds of real time, for the settle time-out.
    using Clock = std::function<std::int64_t()>;

    Driver(Platform& platform, ManualTimers& timers, Later later, Clock clock,
           std::function<void()> quit);

    // Writes a picture of the screen to a PNG file; only a renderer can.
    using Screenshot = std::function<bool(const std::string& path)>;
    void setScreenshot(Screenshot s) { screenshot_ = std::move(s); }

    // Answers one command line; the reply may come later (settle), but always exactly once.
    void handle(const std::string& line, const Reply& reply);

  private:
    nlohmann::json run(const nlohmann::json& cmd);
    void settle(std::int64_t deadline, const Reply& reply);
    ViewPtr target(const nlohmann::json& cmd) const;
    Size display() const;

    Platform& platform_;
    ManualTimers& timers_;
    Later later_;
    Clock clock_;
    std::function<void()> quit_;
    Screenshot screenshot_;
};

}  // namespace fw
