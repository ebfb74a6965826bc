#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/device/device_facts.h"

namespace fw {

// Everything configurable. Sources, first that has a value wins: command-line flags, environment
// variables (QUENLIO_EXCHANGE, ...), the config file quenlio.conf in the platform's config
// folder, defaults. Secrets never go here.
struct Settings {
    std::string exchange;          // exchange API base address, e.g. https://127.0.0.1:8443
    std::string site;              // publisher's site: live page and info page
    std::string shortAddressHost;  // short-address service, host[:port]
    std::string appId;             // application identifier, a UUID
    std::string caFile;            // extra trusted CA certificates (PEM), optional
    std::string dataDir;           // where the property store lives
    DeviceFacts device;
    // Desktop pixels per unit; absent: the largest up to 2 at which the window fits its screen.
    std::optional<double> scale;
    bool headless = false;
};

struct SettingsResult {
    std::optional<Settings> settings;  // absent: stop with `exitCode` after printing `message`
    std::string message;
    int exitCode = 0;
    std::string reason;  // a bad setting: what is wrong, without the program's name
};

// Parses argv (argv[0] included) with the other sources behind it; --help, --version (offered
// when `version`, the program's name and version, is given) and bad values give a message and an
// exit code instead of settings.
SettingsResult parseSettings(const std::vector<std::string>& args, const std::string& version = {});

}  // namespace fw
