/*
 * Tests parseSettings, which combines flags, environment variables, a config file and defaults
 * into Settings, or gives an exit code and a message instead. Each test clears the program's
 * variables and points the XDG config and data homes into a temporary folder, so the default
 * config and data paths fall under it. configFile writes a chosen config file and points
 * QUENLIO_CONFIG at it; parse adds the program name before the flags. Errors give exit code 2 with
 * a message naming where the bad value came from, and help and version give 0.
 */
#include "framework/device/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <functional>

namespace fw {
namespace {

// Cleared before and after each test, so a value left by the shell or by an earlier test never
// reaches parseSettings.
const char* const kVariables[] = {
    "QUENLIO_EXCHANGE", "QUENLIO_SITE",    "QUENLIO_SHORT_ADDRESS_HOST",
    "QUENLIO_APP_ID",   "QUENLIO_CA_FILE", "QUENLIO_DATA_DIR",
    "QUENLIO_OS_NAME",  "QUENLIO_MODEL",   "QUENLIO_MAC",
    "QUENLIO_DISPLAY",  "QUENLIO_SCALE",   "QUENLIO_CONFIG"};

// Settings are read before any Qt application object exists, from a clean environment whose
// home folders are temporary.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        for (const char* name : kVariables) ::unsetenv(name);
        ::setenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8().constData(), 1);
        ::setenv("XDG_DATA_HOME", home.filePath("data").toUtf8().constData(), 1);
    }
    void TearDown() override {
        for (const char* name : kVariables) ::unsetenv(name);
    }

    // Always writes the same chosen.conf, so each call replaces the last; the path is returned for
    // tests that need an existing file.
    std::string configFile(const std::string& text) {
        const std::string path = home.filePath("chosen.conf").toStdString();
        std::ofstream(path) << text;
        ::setenv("QUENLIO_CONFIG", path.c_str(), 1);
        return path;
    }

    // parseSettings reads the first element as the program's name, so the flags start at the
    // second.
    static SettingsResult parse(std::vector<std::string> flags) {
        flags.insert(flags.begin(), "quenlio");
        return parseSettings(flags);
    }

    QTemporaryDir home;
};

// For each option, `sources` from 3 down to 0 adds flag, environment and config file in turn, and
// the value from the strongest source present must win. With 0, the chosen config file is empty,
// so the default shows. "fit the screen" is how the test prints an unset scale.
TEST_F(SettingsTest, FlagBeatsEnvironmentBeatsConfigFileBeatsDefault) {
    using Read = std::function<std::string(const Settings&)>;
    const struct {
        const char* name;
        const char* env;
        std::string flag, fromEnv, fromConfig, fallback;
        Read read;
    } options[] = {
        {"exchange", "QUENLIO_EXCHANGE", "https://flag.test", "https://env.test:9",
         "https://conf.test", "https://127.0.0.1:8443", [](auto& s) { return s.exchange; }},
        {"site", "QUENLIO_SITE", "http://flag.test", "http://env.test", "https://conf.test",
         "http://127.0.0.1:8445", [](auto& s) { return s.site; }},
        {"short-address-host", "QUENLIO_SHORT_ADDRESS_HOST", "flag.test:1", "env.test",
         "[::1]:8444", "127.0.0.1:8444", [](auto& s) { return s.shortAddressHost; }},
        {"app-id", "QUENLIO_APP_ID", "11111111-2222-3333-4444-555555555555",
         "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", "00000000-0000-0000-0000-000000000000",
         "0a6e3f52-7c1d-4b8e-9f27-5d3c8a1b6e94", [](auto& s) { return s.appId; }},
        {"model", "QUENLIO_MODEL", "iPhone 5", "env model", "conf model", hostDeviceFacts().model,
         [](auto& s) { return s.device.model; }},
        {"os-name", "QUENLIO_OS_NAME", "iphone", "android", "ipad", hostDeviceFacts().osName,
         [](auto& s) { return s.device.osName; }},
        {"display", "QUENLIO_DISPLAY", "320x568", "375x667", "414x736.5", "320x480",
         [](auto& s) {
             return QString("%1x%2")
                 .arg(s.device.displayWidth)
                 .arg(s.device.displayHeight)
                 .toStdString();
         }},
        {"scale", "QUENLIO_SCALE", "3", "1.5", "4", "fit the screen",
         [](auto& s) {
             return s.scale ? QString::number(*s.scale).toStdString() : "fit the screen";
         }},
    };
    for (const auto& o : options) {
        for (int sources = 3; sources >= 0; --sources) {
            SCOPED_TRACE(std::string(o.name) + " with " + std::to_string(sources) + " sources");
            ::unsetenv(o.env);
            // The environment variable is unset first, so a value set while `sources` was higher
            // does not carry over to the next round.
            configFile(sources >= 1 ? std::string(o.name) + "=" + o.fromConfig + "\n" : "");
            if (sources >= 2) ::setenv(o.env, o.fromEnv.c_str(), 1);
            std::vector<std::string> flags;
            if (sources >= 3) flags = {"--" + std::string(o.name), o.flag};

            const SettingsResult r = parse(flags);
            ASSERT_TRUE(r.settings) << r.message;
            const std::string expected = sources == 3   ? o.flag
                                         : sources == 2 ? o.fromEnv
                                         : sources == 1 ? o.fromConfig
                                                        : o.fallback;
            EXPECT_EQ(o.read(*r.settings), expected);
        }
        ::unsetenv(o.env);
    }
}

// With QUENLIO_CONFIG unset, the file in the config home's quenlio folder is read. A "#" line is
// skipped, spaces around "=" go, and a value with a comma stays whole. "375X667" takes an
// upper-case X. The data folder defaults to quenlio under the data home, and headless is on only
// with its flag.
TEST_F(SettingsTest, DefaultsAndTheConfigFolder) {
    QDir(home.path()).mkpath("config/quenlio");
    std::ofstream(home.filePath("config/quenlio/quenlio.conf").toStdString())
        << "# desktop settings\nmodel = Mac, mini\nmac=02:00:00:00:00:01\n";
    const SettingsResult r = parse({"--headless", "--os-name", "iphone", "--display", "375X667"});
    ASSERT_TRUE(r.settings) << r.message;
    const Settings& s = *r.settings;
    EXPECT_EQ(s.dataDir, home.filePath("data/quenlio").toStdString());
    EXPECT_EQ(s.caFile, "");
    EXPECT_EQ(s.device.model, "Mac, mini");
    EXPECT_EQ(s.device.mac, "02:00:00:00:00:01");
    EXPECT_EQ(s.device.osName, "iphone");
    EXPECT_EQ(s.device.displayWidth, 375);
    EXPECT_EQ(s.device.displayHeight, 667);
    EXPECT_FALSE(s.scale);
    EXPECT_TRUE(s.headless);
    EXPECT_FALSE(parse({}).settings->headless);
}

TEST_F(SettingsTest, TrailingSlashOfAnAddressIsDropped) {
    // configFile("") gives a file that exists for --ca-file and also makes the chosen config
    // empty.
    const auto r = parse({"--exchange", "https://api.example.test/", "--ca-file", configFile("")});
    ASSERT_TRUE(r.settings) << r.message;
    EXPECT_EQ(r.settings->exchange, "https://api.example.test");
    EXPECT_FALSE(r.settings->caFile.empty());
}

// Each case has one bad value, from one source. The message must name that source: the flag, the
// variable, or the config key followed by "in". It must also end with a line end.
TEST_F(SettingsTest, BadValuesStopWithExitCodeTwoNamingTheirSource) {
    const struct {
        std::vector<std::string> flags;
        const char* env;
        const char* envValue;
        std::string config;
        std::string origin;  // expected in the message
    } cases[] = {
        {{"--app-id", "not-a-uuid"}, nullptr, nullptr, "", "--app-id"},
        {{"--app-id", "0a6e3f52-7c1d-4b8e-9f27-5d3c8a1b6e9"}, nullptr, nullptr, "", "--app-id"},
        {{"--app-id", "0a6e3f52-7c1d-4b8e-9f27-5d3c8a1b6e94x"}, nullptr, nullptr, "", "--app-id"},
        {{}, "QUENLIO_APP_ID", "0a6e3f52_7c1d_4b8e_9f27_5d3c8a1b6e94", "", "QUENLIO_APP_ID"},
        {{}, "QUENLIO_APP_ID", "0a6e3f52-7c1d-4b8e-9f27-5d3c8a1b6e94\n", "", "QUENLIO_APP_ID"},
        {{}, nullptr, nullptr, "app-id=g0000000-0000-0000-0000-000000000000\n", "app-id in"},
        {{"--display", "320"}, nullptr, nullptr, "", "--display"},
        {{"--display", "0x568"}, nullptr, nullptr, "", "--display"},
        {{"--display", "-320x568"}, nullptr, nullptr, "", "--display"},
        {{"--display", "320x"}, nullptr, nullptr, "", "--display"},
        {{"--display", "320x568x2"}, nullptr, nullptr, "", "--display"},
        {{}, "QUENLIO_DISPLAY", "wide", "", "QUENLIO_DISPLAY"},
        {{}, nullptr, nullptr, "display=inf x 568\n", "display in"},
        {{"--scale", "0"}, nullptr, nullptr, "", "--scale"},
        {{"--exchange", "ftp://127.0.0.1"}, nullptr, nullptr, "", "--exchange"},
        {{"--exchange", "https://"}, nullptr, nullptr, "", "--exchange"},
        {{}, "QUENLIO_SITE", "127.0.0.1:8445", "", "QUENLIO_SITE"},
        {{"--short-address-host", "http://127.0.0.1:8444"},
         nullptr,
         nullptr,
         "",
         "--short-address-host"},
        {{"--short-address-host", "127.0.0.1:99999"}, nullptr, nullptr, "", "--short-address-host"},
        {{"--ca-file", "/nonexistent/ca.pem"}, nullptr, nullptr, "", "--ca-file"},
        {{"--no-such-flag"}, nullptr, nullptr, "", "no-such-flag"},
        {{"--exchange"}, nullptr, nullptr, "", "exchange"},
        {{"stray"}, nullptr, nullptr, "", "stray"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        configFile(c.config);
        // Set just for this parse and unset right after, so the next case does not inherit it.
        if (c.env) ::setenv(c.env, c.envValue, 1);
        const SettingsResult r = parse(c.flags);
        if (c.env) ::unsetenv(c.env);
        EXPECT_FALSE(r.settings);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.message.find(c.origin), std::string::npos) << r.message;
        EXPECT_TRUE(r.message.ends_with('\n')) << "a shell prompt would follow on the same line";
    }
    // The example size is the default display's.
    EXPECT_NE(parse({"--display", "abc"}).message.find("such as 320x480 (got"), std::string::npos);
}

// 1024x1536 is exactly 1.5 times as high and fits. 768x1024 fails because it would need a height
// of 1152, and 320x479.9 falls just under 480. Every refusal quotes the range and the value it
// got.
TEST_F(SettingsTest, ADisplayOnWhichAViewWouldNotFitIsRefusedNamingTheRange) {
    // Edges of the range: at least 320 wide and 1.5 times as high (the 320 x 480 design), at most
    // 1024 wide and 2048 high.
    for (const char* fits : {"320x480", "320x2048", "1024x1536", "1024x2048", "414x736.5"}) {
        const SettingsResult r = parse({"--display", fits});
        ASSERT_TRUE(r.settings) << fits << ": " << r.message;
    }
    for (const char* outside : {"10x10", "100000x100000", "2000x200", "1e3x480", "319x480",
                                "320x479.9", "1025x2048", "320x2049", "768x1024"}) {
        SCOPED_TRACE(outside);
        const SettingsResult r = parse({"--display", outside});
        EXPECT_FALSE(r.settings);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.message.find("WIDTH from 320 to 1024 and HEIGHT from 1.5 x WIDTH to 2048"),
                  std::string::npos)
            << r.message;
        EXPECT_NE(r.message.find(std::string("(got \"") + outside + "\")"), std::string::npos)
            << r.message;
    }
}

TEST_F(SettingsTest, ExchangeAndShortAddressServiceAreHttpsOnlyFromEverySource) {
    const struct {
        std::vector<std::string> flags;
        const char* env;
        std::string config;
        std::string origin;
    } cases[] = {
        {{"--exchange", "http://127.0.0.1:8443"}, nullptr, "", "--exchange"},
        {{}, "QUENLIO_EXCHANGE", "", "QUENLIO_EXCHANGE"},
        {{}, nullptr, "exchange=HTTP://127.0.0.1:8443\n", "exchange in"},
        {{"--short-address-host", "http://127.0.0.1:8444"}, nullptr, "", "--short-address-host"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        configFile(c.config);
        // The same plain-HTTP value serves each case that sets a variable; cases without one pass
        // their value by flag or config file.
        if (c.env) ::setenv(c.env, "http://exchange.example", 1);
        const SettingsResult r = parse(c.flags);
        if (c.env) ::unsetenv(c.env);
        EXPECT_FALSE(r.settings);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.message.find(c.origin), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("HTTPS only"), std::string::npos) << r.message;
    }
    // The publisher's site alone may stay plain HTTP.
    const SettingsResult r = parse({"--site", "http://127.0.0.1:8445"});
    ASSERT_TRUE(r.settings) << r.message;
    EXPECT_EQ(r.settings->site, "http://127.0.0.1:8445");
}

// A chosen config file that does not exist stops parsing with code 2 and a message naming its
// path.
TEST_F(SettingsTest, MissingChosenConfigFileIsAnError) {
    ::setenv("QUENLIO_CONFIG", "/nonexistent/quenlio.conf", 1);
    const SettingsResult r = parse({});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.message.find("/nonexistent/quenlio.conf"), std::string::npos) << r.message;
}

// --help gives no settings and exit code 0, and lists the main flags and the environment
// variables' prefix.
TEST_F(SettingsTest, HelpListsTheOptions) {
    const SettingsResult r = parse({"--help"});
    EXPECT_FALSE(r.settings);
    EXPECT_EQ(r.exitCode, 0);
    for (const char* flag : {"--exchange", "--app-id", "--display", "--headless", "QUENLIO_"})
        EXPECT_NE(r.message.find(flag), std::string::npos) << flag;
}

// The second argument is the version text: --version and -v both print it followed by a line end,
// with exit code 0. parseSettings is called directly because parse() passes no version text.
TEST_F(SettingsTest, VersionAnswersWithTheProgramsNameAndVersion) {
    for (const char* flag : {"--version", "-v"}) {
        const SettingsResult r = parseSettings({"quenlio", flag}, "Quenlio 3.14");
        EXPECT_FALSE(r.settings);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.message, "Quenlio 3.14\n");
    }
}

}  // namespace
}  // namespace fw
