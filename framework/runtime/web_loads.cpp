/*
 * Turns the setting of a web view's address into a queued Load event on that view.
 */
#include "framework/runtime/web_loads.h"

namespace fw {

void reportWebLoadsAtOnce(Ui& ui, EventQueue& queue) {
    ui.setWebUrlHook([&queue](View& v) {
        auto view = v.shared_from_this();
        queue.post([view] { view->fire(Event::Load); });
    });
}

}  // namespace fw
