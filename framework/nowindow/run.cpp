#include "framework/runtime/run.h"

#include <iostream>

#include "framework/runtime/program.h"

namespace fw {

// The program of a build without Qt Widgets (the sanitizer build): headless only.
int run(int argc, char** argv, const AppFactory& makeApp, const std::string& version) {
    prepareProcess();
    int exitCode = 0;
    const std::optional<Settings> settings =
        startSettings(std::vector<std::string>(argv, argv + argc), version, exitCode);
    if (!settings) return exitCode;
    if (!settings->headless) {
        std::cerr << "quenlio: this build has no window; run it with --headless.\n";
        return 1;
    }
    runToExit([&] { return runHeadlessProgram(argv, *settings, makeApp); });
}

}  // namespace fw
