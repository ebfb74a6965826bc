#pragma once

#include <QIcon>
#include <string>

namespace fw::qt {

// The app's own icon (img/appIcon.png), for its windows and dialogs.
QIcon appIcon();

// Tells the user in a dialog why the app cannot start, and returns when it is closed. Needs a
// QApplication.
void showStartError(const std::string& message);

}  // namespace fw::qt
