#include "framework/runtime/run.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "framework/runtime/headless.h"
#include "framework/store/property_store.h"

namespace fw {
namespace {

// A crash must not write the decrypted secret to disk.
void disableCoreDumps() {
#ifdef NDEBUG
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace

int run(int argc, char** argv, const AppFactory& makeApp) {
    disableCoreDumps();
    std::vector<std::string> args(argv, argv + argc);
    SettingsResult parsed = parseSettings(args);
    if (!parsed.settings) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const Settings& settings = *parsed.settings;
    int code = 0;
    try {
        if (!settings.headless) std::cerr << "quenlio: the desktop window is not available yet; running headless\n";
        QCoreApplication core(argc, argv);
        code = runHeadless(settings, makeApp);
    } catch (const StoreError& e) {
        std::cerr << "quenlio: " << e.what() << '\n';
        return 1;
    }
    std::fflush(stdout);
    // The stdin reader thread may still be waiting for a line; end without unwinding it.
    std::_Exit(code);
}

}  // namespace fw
