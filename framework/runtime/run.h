#pragma once

#include <string>

#include "framework/runtime/app_factory.h"

namespace fw {

// The program's entry: reads the settings, builds the platform (a desktop window, or the headless
// automation driver with --headless), runs the app's start-up unit once and the event loop.
// `version` ("Name 1.0") is what --version prints.
int run(int argc, char** argv, const AppFactory& makeApp, const std::string& version = {});

}  // namespace fw
