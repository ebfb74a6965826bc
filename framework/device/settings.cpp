/*
 * Builds Settings from command-line flags, environment variables and an INI config file, in that
 * order of precedence, with built-in defaults behind them. parseSettings registers one flag per
 * entry of the option table, parses argv and answers help, version and stray arguments before
 * resolve() reads each option through Sources and checks it with its validator. Validators throw
 * BadSetting with the value's origin in the message; parseSettings catches it and returns a
 * refusal with exit code kBadValue, so one bad value yields no settings at all.
 */
#include "framework/device/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <cmath>

namespace fw {

namespace {

constexpr const char* kDefaultExchange = "https://127.0.0.1:8443";
constexpr const char* kDefaultSite = "http://127.0.0.1:8445";
constexpr const char* kDefaultShortAddressHost = "127.0.0.1:8444";
constexpr const char* kDefaultAppId = "0a6e3f52-7c1d-4b8e-9f27-5d3c8a1b6e94";
// Exit code of every refusal, Qt's parse errors and stray arguments included; help and version
// exit with 0.
constexpr int kBadValue = 2;

// One setting: its flag (also its key in the config file) and its environment variable.
struct Option {
    // Used as the flag, the config key and the key resolve() looks an option up by.
    const char* name;
    const char* env;
    // Shown after the flag in the help text.
    const char* valueName;
    const char* help;
};

// Help lists options in this order; resolve() finds each by name, so a name absent here always
// takes its default.
const Option kOptions[] = {
    {"exchange", "QUENLIO_EXCHANGE", "URL",
     "Exchange API base address, HTTPS only (https://127.0.0.1:8443)."},
    {"site", "QUENLIO_SITE", "URL",
     "Publisher's site with the live and info pages "
     "(http://127.0.0.1:8445)."},
    {"short-address-host", "QUENLIO_SHORT_ADDRESS_HOST", "HOST[:PORT]",
     "Short-address service (127.0.0.1:8444)."},
    {"app-id", "QUENLIO_APP_ID", "UUID", "Application identifier."},
    {"ca-file", "QUENLIO_CA_FILE", "PATH", "Extra trusted CA certificates (PEM)."},
    {"data-dir", "QUENLIO_DATA_DIR", "PATH", "Folder of the property store."},
    {"os-name", "QUENLIO_OS_NAME", "NAME", "Device OS name (\"iphone\" for the phone layout)."},
    {"model", "QUENLIO_MODEL", "MODEL", "Device model."},
    {"mac", "QUENLIO_MAC", "ADDRESS", "Device hardware address."},
    {"display", "QUENLIO_DISPLAY", "WxH",
     "Display size in units (320x480): 320 to 1024 wide, from 1.5 times as high as wide to "
     "2048 high."},
    {"scale", "QUENLIO_SCALE", "N",
     "Desktop pixels per unit (the largest up to 2 at which the window fits the screen)."},
};

// Thrown by the validators, Sources and configFilePath(); caught in parseSettings.
struct BadSetting {
    std::string message;
};

// A value and where it came from, so a bad one can be traced to its source.
struct Value {
    QString text;
    // "--name" for a flag, the variable's name for the environment, "key in path" for the config
    // file.
    QString origin;
};

class Sources {
  public:
    // An empty path means no config file was found; then only flags and environment are consulted.
    Sources(const QCommandLineParser& flags, const QString& configPath) : flags_(flags) {
        if (configPath.isEmpty()) return;
        config_.emplace(configPath, QSettings::IniFormat);
        configPath_ = configPath;
        // A config file that cannot be read stops resolution rather than being ignored.
        if (config_->status() != QSettings::NoError)
            throw BadSetting{"the config file " + configPath.toStdString() + " cannot be read"};
    }

    std::optional<Value> find(const Option& option) const {
        const QString name = QString::fromLatin1(option.name);
        // A set flag wins even with an empty value; an empty environment variable or config value
        // counts as unset and falls through.
        if (flags_.isSet(name)) return Value{flags_.value(name), "--" + name};
        const QString env = qEnvironmentVariable(option.env);
        if (!env.isEmpty()) return Value{env, QString::fromLatin1(option.env)};
        if (config_ && config_->contains(name)) {
            // QSettings reads an unquoted value with commas as a list.
            const QVariant v = config_->value(name);
            // A list is rejoined with a comma and a space, so a config value a,b reads as "a, b".
            const QString text = v.typeId() == QMetaType::QStringList
                                     ? v.toStringList().join(QStringLiteral(", "))
                                     : v.toString();
            if (!text.isEmpty()) return Value{text, name + " in " + configPath_};
        }
        return std::nullopt;
    }

  private:
    const QCommandLineParser& flags_;
    std::optional<QSettings> config_;
    QString configPath_;
};

// Every message starts with the origin, e.g. --scale: expected a positive number (got "-1").
[[noreturn]] void reject(const Value& value, const std::string& what) {
    throw BadSetting{value.origin.toStdString() + ": " + what + " (got \"" +
                     value.text.toStdString() + "\")"};
}

std::string httpAddress(const Value& v) {
    // Strict parsing makes malformed text invalid rather than repaired.
    const QUrl url(v.text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") ||
        url.host().isEmpty())
        reject(v, "expected an http or https address with a host");
    QString text = v.text;
    while (text.endsWith('/')) text.chop(1);  // the app appends its own paths
    return text.toStdString();
}

// Activation answers with the account's secret and every account call carries Rest-Key and
// Rest-Sign: the exchange is reached over HTTPS only.
std::string httpsAddress(const Value& v) {
    // Checked as an http(s) address first, so a malformed value gets that message before the
    // scheme check.
    const std::string address = httpAddress(v);
    if (QUrl(v.text).scheme() != "https")
        reject(v, "the exchange is reached over HTTPS only; expected an https address");
    return address;
}

std::string hostAndPort(const Value& v) {
    // A scheme is put in front so QUrl reads the text as an authority: h:8444 gives host h and
    // port 8444, and the text is returned unchanged. A slash, user info, an empty host or port 0
    // is refused; no port at all passes, as port() is then -1.
    const QUrl url("http://" + v.text, QUrl::StrictMode);
    if (v.text.contains('/') || !url.isValid() || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || (url.port() == 0))
        reject(v, "expected HOST or HOST:PORT, reached over HTTPS only");
    return v.text.toStdString();
}

std::string uuid(const Value& v) {
    // Compiled once; anchored, so the whole text must be the 8-4-4-4-12 hexadecimal form, in
    // either case.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    if (!pattern.match(v.text).hasMatch())
        reject(v, "expected a UUID of 36 characters, such as " + std::string(kDefaultAppId));
    return v.text.toStdString();
}

// Takes the text separately so each part of a display value is checked with the whole value's
// origin; spaces are trimmed, so " 2 " gives 2, while NaN, infinity, zero and negatives are
// refused.
double positive(const Value& v, const QString& text, const std::string& what) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number <= 0) reject(v, what);
    return number;
}

// The displays on which every view fits. The views are laid out on a design 320 units wide and
// 480 high whose height follows the display's proportions; pages of a fixed 288 or 480 units
// would overflow a design lower than 480, so a display is at least 1.5 times as high as it is
// wide. The largest keeps the window within a few thousand pixels at every scale up to 2.
constexpr double kLeastWidth = 320, kMostWidth = 1024, kMostHeight = 2048;
// 1.5: a display 320 wide must be at least 480 high.
constexpr double kLeastHeightPerWidth = 480.0 / 320.0;

void display(const Value& v, DeviceFacts& device) {
    // Splits on x or X: 400x600 gives two parts; 400x600x2 gives three and is refused.
    const QStringList parts = v.text.split(QRegularExpression(QStringLiteral("[xX]")));
    // The example is the default display, so the message never names another size.
    const DeviceFacts defaults;
    const std::string what =
        "expected WIDTHxHEIGHT in units, WIDTH from 320 to 1024 and HEIGHT from 1.5 x WIDTH to "
        "2048, such as " +
        QString::number(defaults.displayWidth).toStdString() + "x" +
        QString::number(defaults.displayHeight).toStdString();
    if (parts.size() != 2) reject(v, what);
    const double width = positive(v, parts[0], what);
    const double height = positive(v, parts[1], what);
    // 400x600 passes: 400 lies in 320 to 1024, 600 is at most 2048 and at least 400 × 1.5 = 600;
    // 400x599 is refused.
    if (width < kLeastWidth || width > kMostWidth || height > kMostHeight ||
        height < width * kLeastHeightPerWidth)
        reject(v, what);
    device.displayWidth = width;
    device.displayHeight = height;
}

std::string readableFile(const Value& v) {
    const QFileInfo file(v.text);
    // Only existence and readability are checked here.
    if (!file.isFile() || !file.isReadable()) reject(v, "expected a readable file");
    return v.text.toStdString();
}

QString configFilePath() {
    // When set, this variable must name an existing file; otherwise the standard config folders
    // are searched, and an empty result means there is no config file.
    const QString chosen = qEnvironmentVariable("QUENLIO_CONFIG");
    if (!chosen.isEmpty()) {
        if (!QFileInfo(chosen).isFile())
            throw BadSetting{"QUENLIO_CONFIG: the config file " + chosen.toStdString() +
                             " does not exist"};
        return chosen;
    }
    return QStandardPaths::locate(QStandardPaths::AppConfigLocation,
                                  QStringLiteral("quenlio.conf"));
}

std::string defaultDataDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Used when the platform reports no writable data folder.
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.local/share/quenlio");
    return dir.toStdString();
}

Settings resolve(const QCommandLineParser& flags) {
    // The config file is found and opened before any option is read, so a missing named file or an
    // unreadable one refuses even when every option is given as a flag.
    const Sources sources(flags, configFilePath());
    // A linear search of the table by name; an unknown name gives no value.
    auto lookup = [&](const char* name) -> std::optional<Value> {
        for (const Option& option : kOptions)
            if (std::string_view(option.name) == name) return sources.find(option);
        return std::nullopt;
    };

    Settings s;
    // Options are checked in this order, so when several are bad the message names the first.
    const auto exchange = lookup("exchange");
    s.exchange = exchange ? httpsAddress(*exchange) : kDefaultExchange;
    const auto site = lookup("site");
    s.site = site ? httpAddress(*site) : kDefaultSite;
    const auto shortHost = lookup("short-address-host");
    s.shortAddressHost = shortHost ? hostAndPort(*shortHost) : kDefaultShortAddressHost;
    const auto appId = lookup("app-id");
    s.appId = appId ? uuid(*appId) : kDefaultAppId;
    // Left empty when not given; there is no default.
    if (const auto ca = lookup("ca-file"); ca) s.caFile = readableFile(*ca);
    const auto dataDir = lookup("data-dir");
    // Taken as given, without checking that the folder exists.
    s.dataDir = dataDir ? dataDir->text.toStdString() : defaultDataDir();

    // Host facts first; each device option given then replaces one field. Only display and scale
    // are validated.
    s.device = hostDeviceFacts();
    if (const auto v = lookup("os-name"); v) s.device.osName = v->text.toStdString();
    if (const auto v = lookup("model"); v) s.device.model = v->text.toStdString();
    if (const auto v = lookup("mac"); v) s.device.mac = v->text.toStdString();
    if (const auto v = lookup("display"); v) display(*v, s.device);
    // Left absent when not given, so the reader of Settings picks the scale.
    if (const auto v = lookup("scale"); v)
        s.scale = positive(*v, v->text, "expected a positive number");
    // A flag only: it has no environment variable or config key.
    s.headless = flags.isSet(QStringLiteral("headless"));
    return s;
}

// A bad setting: the message printed names the program.
SettingsResult refused(const std::string& reason) {
    // The message gets the program's name and a newline for printing; reason keeps the bare text.
    return {std::nullopt, "quenlio: " + reason + "\n", kBadValue, reason};
}

}  // namespace

SettingsResult parseSettings(const std::vector<std::string>& args, const std::string& version) {
    // Names the config and data folders (quenlio.conf under ~/.config/quenlio, and so on).
    QCoreApplication::setApplicationName(QStringLiteral("quenlio"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Quenlio, a trading client for the Zolvex Bitcoin exchange.\n"
        "Every option can also be set by its environment variable (QUENLIO_ and the option name\n"
        "in capitals, dashes as underscores) or as a key of the same name in quenlio.conf in the\n"
        "config folder (QUENLIO_CONFIG names another file). A flag wins over the environment,\n"
        "which wins over the config file."));
    // Our own help option: addHelpOption() would also offer --help-all with Qt's GUI options.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Displays version information."));
    // Registered only when a version text is given; without one, -v is an unknown option and
    // parse() fails.
    if (!version.empty()) parser.addOption(versionOption);
    // Each table entry becomes a flag that takes a value.
    for (const Option& option : kOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name),
                                            QString::fromUtf8(option.help),
                                            QString::fromLatin1(option.valueName)));
    parser.addOption(QCommandLineOption(QStringLiteral("headless"),
                                        QStringLiteral("Run with no window, driven by JSON "
                                                       "commands on standard input.")));

    QStringList argv;
    for (const auto& arg : args) argv << QString::fromStdString(arg);
    // Empty args still get a program name, since parse() takes the first entry as the program and
    // not as an option.
    if (argv.isEmpty()) argv << QStringLiteral("quenlio");

    // Unknown options and missing values fail here with Qt's own error text.
    if (!parser.parse(argv)) return refused(parser.errorText().toStdString());
    // Help wins over version, stray arguments and bad values, as none of those are checked yet.
    if (parser.isSet(help)) {
        // Without an application object Qt cannot name the program itself.
        QString text = parser.helpText();
        // Only the file name of argv[0] is shown: /opt/bin/app shows as app.
        text.replace(QStringLiteral("<executable_name>"), QFileInfo(argv.constFirst()).fileName());
        return {std::nullopt, text.toStdString(), 0};
    }
    if (!version.empty() && parser.isSet(versionOption)) return {std::nullopt, version + "\n", 0};
    // Stray words are refused before any value is resolved; only the first is named.
    if (!parser.positionalArguments().isEmpty())
        return refused("unexpected argument \"" +
                       parser.positionalArguments().constFirst().toStdString() + "\"");

    try {
        // Settings, an empty message and exit code 0.
        return {resolve(parser), {}, 0};
    } catch (const BadSetting& bad) {
        return refused(bad.message);
    }
}

}  // namespace fw
