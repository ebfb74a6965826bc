#pragma once

#include <QCache>
#include <QString>

#include "framework/qt/look.h"
#include "framework/ui/placement.h"
#include "framework/ui/ui.h"

namespace fw::qt {

// What every widget of the renderer shares: the model, the pictures and the unit scale.
struct RenderContext {
    static constexpr int kTextSizesKept = 4096;

    Ui& ui;
    double scale;  // device pixels per unit
    Size display;  // the phone's display in units
    QString resourceRoot;
    ImageStore images;
    // Measured texts by font, wrap width and text: laying a text out shapes it glyph by glyph,
    // and every sync measures every label again, most of them unchanged.
    QCache<QString, Size> textSizes{kTextSizesKept};

    RenderContext(Ui& u, double s, Size d, const QString& root)
        : ui(u), scale(s), display(d), resourceRoot(root), images(root, s) {}

    int px(double units) const { return toPixels(units, scale); }
};

}  // namespace fw::qt
