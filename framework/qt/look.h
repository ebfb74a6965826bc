#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <future>
#include <optional>
#include <string>

#include "framework/ui/view.h"

namespace fw::qt {

// Fallback sizes, in units, of texts whose view names no font size.
inline constexpr double kDefaultFontSize = 15;

// "#rgb", "#rrggbb", colour names and "transparent"; absent for an empty or unreadable text.
std::optional<QColor> parseColour(const std::string& text);

// The view's font at the given pixels per unit; the platform's family when it names none.
QFont fontFor(const std::optional<Font>& font, double scale, double defaultSize = kDefaultFontSize);

// The font of the context menus (Copy, Select All; a field's Cut and Paste): the app's text size
// at the window's scale, so a menu is drawn at the scale of the window it opens over.
QFont menuFont(double scale);

// Units to whole device pixels. Edges are rounded, not lengths, so neighbours never gap.
int toPixels(double units, double scale);

// The app's pictures, read once from the resource root and kept scaled to the sizes drawn. The
// artwork comes drawn at three pixels per unit (img/) and at two (img/2x/); a window drawn at
// two device pixels per unit or fewer reads the smaller set, which decodes in well under half
// the time, and falls back to the larger one for a picture missing there.
class ImageStore {
  public:
    explicit ImageStore(QString resourceRoot, double scale = kLargeArtworkScale);

    static constexpr double kLargeArtworkScale = 3;

    struct Art {
        QImage image;  // null: the picture cannot be read
        double pixelsPerUnit = kLargeArtworkScale;
    };

    // Starts reading a picture on a worker thread, so that it is decoded by the time it is first
    // drawn: the widgets are made some milliseconds before their first paint, and the window's
    // background alone takes longer than that to decode.
    void prefetch(const std::string& name);
    // Size of the artwork in units.
    std::optional<QSizeF> unitSize(const std::string& name);
    // The picture smoothly scaled to exactly `size` device pixels; null when it cannot be read.
    QPixmap scaled(const std::string& name, QSize size, qreal devicePixelRatio);
    const QString& root() const { return root_; }

  private:
    const Art* original(const std::string& name);

    QString root_;
    bool smallSet_;
    QHash<QString, Art> originals_;
    QHash<QString, std::shared_future<Art>> reading_;  // prefetched, not yet taken
    QCache<QString, QPixmap> scaled_;                  // cost in KiB
};

}  // namespace fw::qt
