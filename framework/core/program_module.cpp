/*
 * Looks for a named shared library in the program's folder, then in a folder fixed at build time,
 * and returns the first copy that loads.
 */
#include "framework/core/program_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace fw {

QLibrary* loadProgramModule(const QString& name) {
    QStringList places;
    // Without an application object the program's folder is unknown, so only the build-time folder
    // is tried.
    if (QCoreApplication::instance()) places << QCoreApplication::applicationDirPath();
#ifdef QUENLIO_MODULE_DIR
    places << QStringLiteral(QUENLIO_MODULE_DIR);
#endif
    for (const QString& dir : places) {
        auto* library = new QLibrary(QDir(dir).filePath(name));
        if (library->load()) return library;
        delete library;
    }
    return nullptr;
}

}  // namespace fw
