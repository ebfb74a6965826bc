#pragma once

#include <nlohmann/json.hpp>

#include "framework/ui/ui.h"

namespace fw {

// JSON pictures of the view model for the automation driver and for tests.
nlohmann::json describeView(const Ui& ui, const View& v, Size display, bool withChildren);
nlohmann::json describeWindows(const Ui& ui, Size display);
nlohmann::json describeAlert(const Alert* alert);

}  // namespace fw
