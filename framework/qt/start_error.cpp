/*
 * Loads the app icon from the resource root's img/ folder and shows a failed start in a modal
 * critical message box that blocks until the user closes it.
 */
#include "framework/qt/start_error.h"

#include <QDir>
#include <QMessageBox>

#include "framework/qt/resources.h"

namespace fw::qt {

QIcon appIcon() {
    return QIcon(QDir(resourceRoot()).filePath(QStringLiteral("img/appIcon.png")));
}

void showStartError(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quenlio"),
                    QString::fromStdString(message), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("startError"));
    box.exec();
}

}  // namespace fw::qt
