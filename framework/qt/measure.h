#pragma once

#include "framework/qt/render_context.h"

namespace fw::qt {

// The size in units a view takes when its placement leaves a dimension to its content: the real
// metrics of its text in its font (wrapped at its width when the width is fixed), or the size of
// its picture.
Size measureView(const View& v, RenderContext& ctx);

}  // namespace fw::qt
