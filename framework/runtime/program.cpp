#include "framework/runtime/program.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "framework/runtime/headless.h"
#include "framework/store/property_store.h"

namespace fw {
namespace {

void disableCoreDumps() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

// Nothing is logged: Qt's own warnings (which may quote addresses or answers) go nowhere. A fatal
// one ends the program, so it says why on stderr, after the platform plugin's warnings, which name
// the cause (a display that cannot be reached); none of them holds a secret.
void silenceQtMessages() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
        static std::mutex guard;  // messages may come from any thread
        static QStringList platformWarnings;
        const std::lock_guard lock(guard);
        if (type == QtFatalMsg) {
            for (const QString& warning : platformWarnings)
                std::cerr << "quenlio: " << warning.toStdString() << '\n';
            std::cerr << "quenlio: " << message.toStdString() << '\n';
        } else if (context.category && std::string_view(context.category).starts_with("qt.qpa") &&
                   platformWarnings.size() < 4) {
            platformWarnings << message;
        }
    });
}

// No TLS key log: libcurl and the web engine's network stack would write every connection's
// traffic secrets to the file this names, enough to read a recorded activation answer and its
// API secret. Cleared before any thread starts, so no one reads the environment meanwhile.
void forgetKeyLogFile() {
    unsetenv("SSLKEYLOGFILE");
}

}  // namespace

void prepareProcess() {
    disableCoreDumps();
    silenceQtMessages();
    forgetKeyLogFile();
}

std::optional<Settings> startSettings(const std::vector<std::string>& args,
                                      const std::string& version, int& exitCode,
                                      std::string* error) {
    SettingsResult parsed = parseSettings(args, version);
    if (!parsed.settings) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        exitCode = parsed.exitCode;
        if (error) *error = parsed.reason;
    }
    return std::move(parsed.settings);
}

void runToExit(const std::function<int()>& body) {
    int code = 1;
    try {
        code = body();
    } catch (const StoreError& e) {
        std::cerr << "quenlio: " << e.what() << '\n';
    } catch (const std::runtime_error& e) {
        std::cerr << "quenlio: " << e.what() << '\n';
    }
    std::fflush(stdout);
    std::_Exit(code);
}

int runHeadlessProgram(char** argv, const Settings& settings, const AppFactory& makeApp) {
    int qtArgc = 1;  // Qt sees the program's name alone: every flag is ours
    QCoreApplication core(qtArgc, argv);
    return runHeadless(settings, makeApp);
}

}  // namespace fw
