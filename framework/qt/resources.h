#pragma once

#include <QString>
#include <QUrl>
#include <string>

namespace fw::qt {

// The folder that holds the app's img/ folder: QUENLIO_RESOURCES when set, else the source tree of
// a development build, else the folder of the program.
QString resourceRoot();

// A web view's address: absolute addresses as they are; a bare name ("qr.html") is a local page
// in the resource root's img/ folder.
QUrl pageUrl(const std::string& url, const QString& resourceRoot);

}  // namespace fw::qt
