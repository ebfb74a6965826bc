#pragma once

#include <QLibrary>
#include <QString>

namespace fw {

// Loads a module of the program's own (a part only some runs need, kept out of the start): the
// one beside the program, else the one where the build put it. The library stays loaded for the
// life of the process; null when it is found nowhere.
QLibrary* loadProgramModule(const QString& name);

}  // namespace fw
