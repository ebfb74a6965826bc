#pragma once

#include "framework/device/settings.h"
#include "framework/runtime/app_factory.h"

namespace fw {

// Runs the app with no window on the manual clock, driven by the automation driver on
// stdin/stdout. Needs a QCoreApplication (or a subclass) to exist; returns the exit code.
int runHeadless(const Settings& settings, const AppFactory& makeApp);

// Opens the property store in the data folder (created owner-only); throws StoreError.
std::unique_ptr<PropertyStore> openDataStore(const Settings& settings);

}  // namespace fw
