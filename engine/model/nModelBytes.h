#pragma once
// Little-endian 32-bit floats at any byte address, for the model module's
// readers and writers that go field by field (chains, chain shapes, face curves),
// and the whole-file read those readers start with.

#include "engine/io/ZrStream.h"
#include "platform/core/ZrLittleEndian.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace nModelBytes {

inline float getF32(const uint8_t* p) {
    const uint32_t bits = ZrLittleEndian::get32(p);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

inline void putF32(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    ZrLittleEndian::put32(p, bits);
}

/// Reads all of `stream` into `file`. Null when it did (or when there is no stream, which
/// is no file to complain of: `file` stays empty); else why not, for the reader's message.
inline const char* readWholeStream(ZrStream* stream, uint32_t headerSize, std::vector<uint8_t>& file) {
    file.clear();
    if (!stream) return nullptr;
    const uint32_t size = stream->getSize();
    if (size < headerSize) return "the header is cut short";
    file.resize(size);
    if (stream->read(file.data(), size) != size) {
        file.clear();
        return "the file ends early";
    }
    return nullptr;
}

} // namespace nModelBytes
