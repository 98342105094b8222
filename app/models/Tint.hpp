// The colours a presenter may name: the system's semantic label colours, the accent colour and
// the fixed system tints (white: text on the accent colour). Presenters return a Tint; the frame
// (app/ui/Theme) turns it into a colour of the running palette, so the decision is tested without
// widgets.
#pragma once

namespace bramlet {

enum class Tint { primary, secondary, tertiary, accent, blue, green, orange, red, purple, white };

} // namespace bramlet
