// The null-set ("nls") and vertex-set ("vts") readers on arbitrary bytes: no
// crash or overrun; a set that loads holds exactly what its header says and
// saves to the bytes it was read from (an nls) or to its header and data (a
// vts); a set that fails is empty.
//
// Input: [selector byte: bit 0 clear nls, set vts][file bytes...]
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/resource/rNulls.h"
#include "engine/render/resource/rVertices.h"
#include "fuzz/ZrFuzzSupport.h"
#include "platform/core/ZrLittleEndian.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

namespace {

std::vector<uint8_t> pointSetSave(cResource& r, bool* ok) {
    ZrMemoryStream out(4096, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    *ok = r.save(&out);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(out.getBuffer());
    return std::vector<uint8_t>(b, b + out.tell());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    bool ok = false;
    if ((data[0] & 1) == 0) {
        rNulls nulls;
        if (nulls.load(&stream)) {
            const size_t used = rNulls::HEADER_SIZE + size_t(nulls.NullsCount) * 240;
            ZR_FUZZ_CHECK(used <= bytes.size());
            ZR_FUZZ_CHECK(nulls.NullsCount == ZrLittleEndian::get16(bytes.data() + 6));
            for (uint32_t i = 0; i < nulls.NullsCount; ++i) ZR_FUZZ_CHECK(nulls.getNull(i) != nullptr);
            ZR_FUZZ_CHECK(nulls.getNull(nulls.NullsCount) == nullptr);
            const std::vector<uint8_t> saved = pointSetSave(nulls, &ok);
            ZR_FUZZ_CHECK(ok && saved.size() == used && std::memcmp(saved.data(), bytes.data(), used) == 0);
        } else {
            ZR_FUZZ_CHECK(nulls.NullsCount == 0 && nulls.getNull(0) == nullptr);
        }
    } else {
        rVertices vertices;
        if (vertices.load(&stream)) {
            const uint32_t dataSize = vertices.getDataSize();
            ZR_FUZZ_CHECK(dataSize > 0 && uint64_t(dataSize) + rVertices::HEADER_SIZE <= bytes.size());
            ZR_FUZZ_CHECK(std::memcmp(vertices.getData(), bytes.data() + rVertices::HEADER_SIZE, dataSize) == 0);
            const std::vector<uint8_t> saved = pointSetSave(vertices, &ok);
            ZR_FUZZ_CHECK(ok && saved.size() == dataSize + rVertices::HEADER_SIZE);
            ZR_FUZZ_CHECK(std::memcmp(saved.data(), bytes.data(), saved.size()) == 0);
        } else {
            ZR_FUZZ_CHECK(vertices.getData() == nullptr && vertices.getDataSize() == 0);
        }
    }
    return 0;
}
