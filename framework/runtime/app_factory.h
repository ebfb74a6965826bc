#pragma once

#include <functional>
#include <memory>

#include "framework/runtime/platform.h"

namespace fw {

// Builds the app once the platform stands; the app's start-up unit runs inside.
using AppFactory = std::function<std::unique_ptr<AppBase>(Platform&)>;

}  // namespace fw
