#include "framework/net/curl_transport.h"

#include <QObject>
#include <QTimer>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "framework/core/contain.h"
#include "framework/core/program_module.h"
#include "framework/net/curl/curl_entry.h"

namespace fw {

namespace {

const char* const kNoModule = "The network library could not be loaded.";

// A quick look, before anything is loaded: a file that is plainly no CA file is refused at once.
void checkCaFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (!file || text.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        throw std::runtime_error("The CA file \"" + path + "\" holds no readable certificate.");
}

// What the worker thread made ready: the module's entry points and the CAs read.
struct Loaded {
    MakeCurlTransportFn make = nullptr;
    FreeCurlTrustFn free = nullptr;
    CurlTrust* trust = nullptr;
};

Loaded load(const std::string& caFile) {
    // Loaded once for the process, and kept.
    static QLibrary* const module = loadProgramModule(QStringLiteral("quenlio_curl"));
    if (!module) return {};
    const auto prepare = reinterpret_cast<PrepareCurlFn>(module->resolve(kPrepareCurl));
    Loaded loaded{reinterpret_cast<MakeCurlTransportFn>(module->resolve(kMakeCurlTransport)),
                  reinterpret_cast<FreeCurlTrustFn>(module->resolve(kFreeCurlTrust))};
    if (!prepare || !loaded.make || !loaded.free) return {};
    loaded.trust = prepare(caFile);
    return loaded;
}

}  // namespace

struct CurlTransport::Impl {
    std::string caFile;
    std::int64_t maxAnswer;
    std::shared_future<Loaded> loading;
    bool taken = false;  // the loaded trust went to the engine, or was freed
    std::unique_ptr<HttpTransport> engine;
    QObject context;  // on the app's thread: where the engine is made and failures reported
    int queuedFailures = 0;

    Impl(std::string file, std::int64_t max) : caFile(std::move(file)), maxAnswer(max) {}

    ~Impl() {
        engine.reset();
        if (loading.valid() && !taken) {
            const Loaded& loaded = loading.get();
            if (loaded.free) loaded.free(loaded.trust);
        }
    }

    // Loads the module on a worker thread; the engine is then made on this one, while the app
    // waits for its user, so that the first request does not pay for it.
    void prepare() {
        if (loading.valid()) return;
        loading = std::async(std::launch::async, [this, file = caFile] {
                      Loaded loaded = load(file);
                      QMetaObject::invokeMethod(
                          &context, [this] { ready(); }, Qt::QueuedConnection);
                      return loaded;
                  }).share();
    }

    // The engine, made once the module is loaded (waiting for it if need be); null when the
    // module cannot be loaded.
    HttpTransport* ready() {
        if (engine || taken) return engine.get();
        prepare();
        const Loaded& loaded = loading.get();
        taken = true;
        if (loaded.make) engine.reset(loaded.make(loaded.trust, maxAnswer, kMaxHeaderBytes));
        return engine.get();
    }

    void failLater(std::function<void(std::string)> onFailure, std::string description) {
        ++queuedFailures;
        QTimer::singleShot(
            0, &context,
            [this, onFailure = std::move(onFailure), description = std::move(description)] {
                --queuedFailures;
                contained([&] { onFailure(description); });
            });
    }
};

CurlTransport::CurlTransport(const std::string& extraCaFile, std::int64_t maxAnswerBytes) {
    if (!extraCaFile.empty()) checkCaFile(extraCaFile);
    impl_ = std::make_unique<Impl>(extraCaFile, maxAnswerBytes);
}

CurlTransport::~CurlTransport() = default;

void CurlTransport::prepare() {
    impl_->prepare();
}

void CurlTransport::send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
                         std::function<void(std::string description)> onFailure) {
    HttpTransport* engine = impl_->ready();
    if (!engine) return impl_->failLater(std::move(onFailure), kNoModule);
    // A handler's exception ends that handler only, never the transport's own work.
    engine->send(
        request,
        [onDone = std::move(onDone)](HttpResponse response) {
            contained([&] { onDone(std::move(response)); });
        },
        [onFailure = std::move(onFailure)](std::string description) {
            contained([&] { onFailure(std::move(description)); });
        });
}

int CurlTransport::inFlight() const {
    return (impl_->engine ? impl_->engine->inFlight() : 0) + impl_->queuedFailures;
}

}  // namespace fw
