#pragma once
// Blanks a rectangle (a space, default colours, no modifiers), so that a
// popup drawn over it shows only what it sets itself.

#include "platform/widgets/buffer.hpp"

namespace fw::widgets {

struct Clear {
  void render(const Rect& area, Buffer& buf) const { buf.reset(area); }
};

}  // namespace fw::widgets
