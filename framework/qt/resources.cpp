/*
 * Finds the folder that holds img/ and turns a web view's address into a URL: absolute addresses
 * pass through, and anything else becomes a local file under that folder's img/.
 */
#include "framework/qt/resources.h"

#include <QCoreApplication>
#include <QDir>

namespace fw::qt {

QString resourceRoot() {
    const QString chosen = qEnvironmentVariable("QUENLIO_RESOURCES");
    if (!chosen.isEmpty()) return QDir(chosen).absolutePath();
#ifdef QUENLIO_SOURCE_ROOT
    return QStringLiteral(QUENLIO_SOURCE_ROOT);
#else
    return QCoreApplication::applicationDirPath();
#endif
}

QUrl pageUrl(const std::string& url, const QString& resourceRoot) {
    const QString text = QString::fromStdString(url);
    const QUrl parsed(text);
    if (parsed.isValid() && !parsed.isRelative()) return parsed;
    // A query stays off the file path, so "qr.html?c=1" becomes the file img/qr.html with the
    // query c=1.
    QString path = text, query;
    if (const auto q = text.indexOf('?'); q >= 0) {
        path = text.left(q);
        query = text.mid(q + 1);
    }
    QUrl local = QUrl::fromLocalFile(QDir(resourceRoot).filePath(QStringLiteral("img/") + path));
    if (!query.isEmpty()) local.setQuery(query);
    return local;
}

}  // namespace fw::qt
