#pragma once
// The primitive recorder of one draw context: screen-space packets of four
// vertices (position in pixels, colour bytes r, g, b, a, texel coordinates as
// 16-bit integers), each drawn as two triangles, under a render state from
// the recorder's state table (0 is the default 2D state, untextured).
//
// So far the recorder keeps what the tools draw (rectangles and glyph quads)
// for the pass: nothing turns the packets into draw commands yet, and tests
// read them back. A packet past `PACKET_MAX` is dropped (result 12).
//
// Threads: the thread recording the context.

#include <cstdint>
#include <vector>

class cPrim {
public:
    static constexpr uint32_t PACKET_MAX = 65536;
    static constexpr uint32_t STATE_MAX = 256;
    static constexpr uint32_t RESULT_OK = 0;
    static constexpr uint32_t RESULT_FULL = 12;

    struct Vertex {
        float x = 0, y = 0;
        uint8_t color[4] = {}; ///< r, g, b, a
        int16_t u = 0, v = 0;
    };
    struct Packet {
        uint32_t mType = 0;  ///< primitive type at the time it was added
        uint32_t mState = 0; ///< state id; 0 the default 2D state
        Vertex mVertex[4];
    };

    /// Sets the primitive type and goes back to the default state; packets stay.
    void reset(uint32_t type) {
        mType = type;
        mState = 0;
    }
    /// The id of the state registered under `key`, 0 when there is none.
    [[nodiscard]] uint32_t findState(uint64_t key) const {
        for (size_t i = 0; i < mStates.size(); ++i)
            if (mStates[i] == key) return static_cast<uint32_t>(i + 1);
        return 0;
    }
    /// Registers a state (0 when the table is full) and makes it current.
    uint32_t addState(uint64_t key) {
        if (mStates.size() >= STATE_MAX) return 0;
        mStates.push_back(key);
        return mState = static_cast<uint32_t>(mStates.size());
    }
    /// Makes a registered state (or 0) current.
    void setState(uint32_t id) { mState = id <= mStates.size() ? id : 0; }
    /// Appends one packet under the current type and state; RESULT_FULL (dropped) past the limit.
    uint32_t addPacket(const Vertex (&v)[4]) {
        if (mPackets.size() >= PACKET_MAX) return RESULT_FULL;
        Packet p;
        p.mType = mType;
        p.mState = mState;
        for (int i = 0; i < 4; ++i) p.mVertex[i] = v[i];
        mPackets.push_back(p);
        return RESULT_OK;
    }
    /// The key of state `id` (1 and up), 0 for the default state.
    [[nodiscard]] uint64_t getStateKey(uint32_t id) const { return id && id <= mStates.size() ? mStates[id - 1] : 0; }

    [[nodiscard]] const std::vector<Packet>& getPackets() const { return mPackets; }
    [[nodiscard]] uint32_t getType() const { return mType; }

private:
    std::vector<Packet> mPackets;
    std::vector<uint64_t> mStates;
    uint32_t mType = 17;
    uint32_t mState = 0;
};
