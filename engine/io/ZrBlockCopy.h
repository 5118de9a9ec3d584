#pragma once
// The copy loop of the block streams (ciphered and memory-cached): bytes move
// between the caller's buffer and the one block held in memory, which covers
// the stream bytes [blockStart, blockStart + blockSize). Whenever the position
// reaches the end of the block, `atBlockEnd` brings the next block in (moving
// the block start) and says whether to go on.

#include <algorithm>
#include <cstdint>
#include <cstring>

/// Direction of a block copy.
enum class ZrBlockCopyDirection { TO_CALLER, TO_BLOCK };

/// Copies up to `count` bytes; returns how many moved. `size`, when given, is raised to the
/// position after every piece (writers grow the stream as they go).
template <ZrBlockCopyDirection Direction, class AtBlockEnd>
uint32_t zrCopyThroughBlock(char* block, uint32_t blockSize, uint32_t& position, const uint32_t& blockStart,
                            char* caller, uint32_t count, uint32_t* size, AtBlockEnd atBlockEnd) {
    uint32_t done = 0;
    while (done < count) {
        const uint32_t at = position - blockStart;
        const uint32_t piece = std::min(count - done, blockSize - at);
        if constexpr (Direction == ZrBlockCopyDirection::TO_BLOCK)
            std::memcpy(block + at, caller + done, piece);
        else
            std::memcpy(caller + done, block + at, piece);
        done += piece;
        position += piece;
        if (size) *size = std::max(*size, position);
        if (position - blockStart == blockSize && !atBlockEnd()) break;
    }
    return done;
}
