// The save's room-visit words: their setters and their place in the payload.
#include "game/main/save/sSave.h"

#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint32_t visitTestU32(const std::vector<uint8_t>& p, size_t offset) {
    uint32_t v;
    std::memcpy(&v, p.data() + offset, 4);
    return v;
}

TEST(sSaveVisitTest, EachSetterSetsOneBitOfItsOwnWordModulo32) {
    ZrLogCapture log;
    sSave save;
    uint32_t* const words[] = {&save.mVisitGroup, &save.mVisitRooms, &save.mVisit100, &save.mVisit200,
                               &save.mVisit300,   &save.mVisit400,   &save.mVisit500};
    using Setter = void (*)(sSave&, uint32_t);
    const Setter setters[] = {
        [](sSave& s, uint32_t b) { s.setVisitGroup(b); }, [](sSave& s, uint32_t b) { s.setVisitRooms(b); },
        [](sSave& s, uint32_t b) { s.setVisit100(b); },   [](sSave& s, uint32_t b) { s.setVisit200(b); },
        [](sSave& s, uint32_t b) { s.setVisit300(b); },   [](sSave& s, uint32_t b) { s.setVisit400(b); },
        [](sSave& s, uint32_t b) { s.setVisit500(b); }};
    for (size_t i = 0; i < 7; ++i) {
        for (uint32_t* w : words) *w = 0;
        setters[i](save, 0);
        setters[i](save, 31);
        setters[i](save, 31);
        setters[i](save, 37); // a bit past the word wraps to bit 5
        for (size_t j = 0; j < 7; ++j) EXPECT_EQ(*words[j], i == j ? 0x80000021u : 0u) << i << " " << j;
    }
}

TEST(sSaveVisitTest, TheWordsLieAt5400InRoomsHundredsAndBlockOrderAndComeBack) {
    ZrLogCapture log;
    sSave save;
    save.setVisitGroup(15);
    save.setVisitRooms(13);
    save.setVisit100(1);
    save.setVisit200(18);
    save.setVisit300(11);
    save.setVisit400(9);
    save.setVisit500(9);
    std::vector<uint8_t> payload(sSave::PAYLOAD_SIZE, 0xCC);
    save.packPayload(payload.data());
    const uint32_t expected[7] = {0x2000, 0x2, 0x40000, 0x800, 0x200, 0x200, 0x8000};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(visitTestU32(payload, 5400 + 4 * i), expected[i]) << i;

    sSave other;
    other.unpackPayload(payload.data());
    const uint32_t back[7] = {other.mVisitRooms, other.mVisit100, other.mVisit200, other.mVisit300,
                              other.mVisit400,   other.mVisit500,   other.mVisitGroup};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(back[i], expected[i]) << i;

    // A new game forgets every visit.
    other.resetToNewGame();
    other.packPayload(payload.data());
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(visitTestU32(payload, 5400 + 4 * i), 0u) << i;
}

} // namespace
