#pragma once

#include "framework/core/event_queue.h"
#include "framework/ui/ui.h"

namespace fw {

// Where no page is drawn (headless, in-process), a web view reports its load as soon as its
// address is set: the load event is posted to the queue, as a page's own load would arrive later.
void reportWebLoadsAtOnce(Ui& ui, EventQueue& queue);

}  // namespace fw
