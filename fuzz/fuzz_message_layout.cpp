// The message text walk on arbitrary message files: every message is
// measured, scanned for its page ends, laid out into a window's draw list,
// queued and stepped through the dialogue, and the first message serves as
// the debug glyph table. No crash, overrun, hang or leak; the draw list never
// holds more than its 640 records.
#include "engine/render/scene/rTexture.h"
#include "fuzz/ZrFuzzSupport.h"
#include "game/data/rMessage.h"
#include "game/main/services/sMessage.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    rMessage m;
    if (!m.loadBytes(data, uint32_t(size))) return 0;
    rTexture font;
    auto system = std::make_unique<sMessage>();
    sMessage& s = *system;
    for (uint32_t slot : {0u, 1u, 6u, 11u}) ZR_FUZZ_CHECK(s.openWindowWith(slot, &m, &font));
    const sMessage::Rect origin{100, 100, 24, 24};
    const uint32_t count = m.getMessageNum() < 64 ? m.getMessageNum() : 64;
    for (uint32_t n = 0; n < count; ++n) {
        const sMessage::Instr* first = s.getWindow(6)->getMessageStart(int32_t(n));
        sMessage::Rect box;
        for (uint32_t kind = 0; kind < 3; ++kind)
            (void)s.measure(first, nullptr, 6, &box, &origin, kind == 2 ? sMessage::LAYOUT_RIGHT : 0, nullptr, kind);
        const sMessage::Instr* page = first;
        for (int i = 0; i < 8 && page; ++i) page = s.findPageEnd(page, 6, 0);
        (void)s.findPageStop(first, 6, sMessage::LAYOUT_SINGLE_LINE, 31, true);
        (void)s.drawMessageRect(int32_t(n), 6, 10, 10, 20, 20, sMessage::LAYOUT_CENTRE, 0xFFFFFFFF);
        (void)s.getChoiceCount(int32_t(n), 6, &origin, nullptr);
        (void)s.pushMessage(n, 6, 1);
        ZR_FUZZ_CHECK(s.getWindow(6)->mDrawNum <= sMessage::DRAW_RECORD_NUM);
    }
    for (int frame = 0; frame < 64; ++frame) {
        s.clearDrawLists();
        s.move();
    }
    char text[16];
    (void)s.drawNumber(-1234567, sMessage::DrawRequest{});
    (void)s.formatTime(text, nullptr, nullptr, 2147483647, &origin, 0xC00000);
    const int32_t pos[2] = {10, 10}, glyph[2] = {16, 16};
    s.drawText(pos, glyph, 0xFFFFFFFF, "The quick brown fox %d\n\x81\x40", 42);
    const uint16_t wide[] = {'A', 10, 0x8140, 0};
    sMessage::Rect out;
    (void)s.measureString(wide, &out, origin);
    // A string of 16-bit units ending in a zero unit reads within itself in either character mode.
    const uint16_t both[] = {0x6261, 0x0A63, 0x8140, 0x0064, 0};
    (void)s.drawString(both, origin, 0, 0xFFFFFFFF, 0, 8, 0);
    return 0;
}
