/*
 * Calls the factories of the quenlio_lazy library, looked up by their exported names, and returns
 * null wherever the library or the name cannot be found. The library is loaded on the first call
 * to either factory and then kept for every later call.
 */
#include "framework/qt/lazy_module.h"

#include "framework/core/program_module.h"
#include "framework/qt/lazy/lazy_entry.h"
#include "framework/qt/web_page.h"

namespace fw::qt {

namespace {

QLibrary* module() {
    // A static local, so the load runs once, on first use; a failed load stays null and is never
    // tried again.
    static QLibrary* const loaded = loadProgramModule(QStringLiteral("quenlio_lazy"));
    return loaded;
}

template <typename F>
F entry(const char* name) {
    QLibrary* library = module();
    // A null library or a name the library lacks both give a null function pointer.
    return library ? reinterpret_cast<F>(library->resolve(name)) : nullptr;
}

}  // namespace

std::unique_ptr<WebPage> makeWebPage(QWidget* parent) {
    const auto make = entry<MakeWebPageFn>(kMakeWebPage);
    // The caller takes ownership of the page the factory allocates.
    return make ? std::unique_ptr<WebPage>(make(parent)) : nullptr;
}

QWidget* makeCameraPreview(QWidget* parent, std::function<bool(const QImage&)> onFrame) {
    const auto make = entry<MakeCameraPreviewFn>(kMakeCameraPreview);
    return make ? make(parent, std::move(onFrame)) : nullptr;
}

}  // namespace fw::qt
