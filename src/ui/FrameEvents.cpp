#include "ui/FrameEvents.h"

#include <xcb/xcb.h>

namespace cardgen {

bool mayChangeFrame(const QByteArray& eventType, const void* message) noexcept {
    if (eventType != "xcb_generic_event_t" || message == nullptr)
        return false;
    // The top bit marks events that another client sent, as window managers do.
    switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_PROPERTY_NOTIFY:
        return true;
    default:
        return false;
    }
}

} // namespace cardgen
