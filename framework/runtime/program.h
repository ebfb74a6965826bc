#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/device/settings.h"
#include "framework/runtime/app_factory.h"

namespace fw {

// What every start of the program does before anything else: no core dumps (a crash must not
// write the decrypted secret or the PIN to disk) and no Qt message logged anywhere.
void prepareProcess();

// The settings of this start; or nothing once --help, --version or a bad setting has printed its
// message, with the program's exit status in `exitCode` and, for a bad setting, what is wrong in
// `error` (without the program's name), for a window to show as well.
std::optional<Settings> startSettings(const std::vector<std::string>& args,
                                      const std::string& version, int& exitCode,
                                      std::string* error = nullptr);

// Runs the program's event loop in `body`; a store or start-up failure says why on stderr and
// ends with status 1. Ends the process with the status without unwinding: the stdin reader thread
// may still be waiting for a line.
[[noreturn]] void runToExit(const std::function<int()>& body);

// The headless app (--headless): a QCoreApplication and the automation driver on stdin/stdout.
int runHeadlessProgram(char** argv, const Settings& settings, const AppFactory& makeApp);

}  // namespace fw
