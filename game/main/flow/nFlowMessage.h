#pragma once
// The message windows the flow areas open at their start: the font texture and
// the message file, each loaded at once, with one line naming the area and the
// path for a file that cannot be had.
//
//   cResource* font = nFlowMessage::loadFont("Game", "language\\moji00_u16_NOMIP_BM_HQ");
//   if (font) nFlowMessage::openWindow("Game", 2, "language\\America\\comon_msg", font);
//   if (font) font->release();   // the window holds its own reference
//
// Threads: the game thread.

#include <cstdint>

class cResource;

namespace nFlowMessage {

/// The font texture (`rTexture`) of `path`, loaded at once; the caller holds the
/// reference. Null, with one line "<area>: can't load font <path>", when it cannot be
/// had (no file, a broken file, no resource system).
[[nodiscard]] cResource* loadFont(const char* areaName, const char* path);
/// Opens message window `slot` on the message file `path` with `font` (null: none) as
/// its glyph texture; the window takes its own references. False, the window left as it
/// was, with one line "<area>: can't load <path>", when the file cannot be had; false
/// and nothing more without a message system.
bool openWindow(const char* areaName, uint32_t slot, const char* path, cResource* font);

} // namespace nFlowMessage
