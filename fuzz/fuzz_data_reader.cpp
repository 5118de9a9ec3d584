// The binary data reader on arbitrary bytes, driven by a program taken from the
// input: no crash, hang or overrun, and over a memory stream every result
// matches a plain model of the bytes (a value that is not there in full reads as
// 0 and consumes nothing; counts are short at the end; the destroyed reader
// leaves the stream behind the last byte consumed). Over a stream that delivers
// small pieces only the bounds are checked.
//
// Input: [buffer size][piece size][program length n][n program bytes][data...]
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Delivers at most `mPiece` bytes per read.
class cPieceStream : public ZrMemoryStream {
public:
    cPieceStream(void* data, uint32_t size, uint32_t piece) : ZrMemoryStream(data, size, MODE_READ), mPiece(piece) {}
    uint32_t read(void* dst, uint32_t count) override { return ZrMemoryStream::read(dst, std::min(count, mPiece)); }

private:
    uint32_t mPiece;
};

// What the reader should give: a cursor over the bytes.
struct cModel {
    const uint8_t* mpData;
    uint32_t mSize;
    uint32_t mAt = 0;

    // The next `n` bytes, or false (consuming nothing) when fewer remain.
    bool take(void* out, uint32_t n) {
        if (mSize - mAt < n) return false;
        std::memcpy(out, mpData + mAt, n);
        mAt += n;
        return true;
    }
};

void run(ZrDataReader& in, ZrStream& stream, cModel* model, const uint8_t* program, uint32_t length) {
    uint8_t scratch[600];
    uint8_t expected[600];
    for (uint32_t pc = 0; pc < length; ++pc) {
        const uint8_t op = program[pc];
        const uint8_t arg = pc + 1 < length ? program[pc + 1] : 0;
        // Values are compared as bytes: a float's NaN compares unequal to itself.
        auto typed = [&](auto value, uint32_t width) {
            uint8_t got[16] = {};
            std::memcpy(got, &value, width);
            if (!model) return;
            uint8_t want[16] = {};
            model->take(want, width);
            ZR_FUZZ_CHECK(std::memcmp(got, want, width) == 0);
        };
        switch (op % 20) {
        case 0: typed(in.readU8(), 1); break;
        case 1: typed(in.readU16(), 2); break;
        case 2: typed(in.readU32(), 4); break;
        case 3: typed(in.readU64(), 8); break;
        case 4: typed(in.readS16(), 2); break;
        case 5: typed(in.readS32(), 4); break;
        case 6: typed(in.readS64(), 8); break;
        case 7: typed(in.readF32(), 4); break;
        case 8: typed(in.readF64(), 8); break;
        case 9: typed(in.readULong(), 4); break;
        case 10: {
            ZrFloat2 f2;
            in.readFloat2(&f2);
            typed(f2, 8);
            break;
        }
        case 11: {
            ZrFloat3 f3;
            in.readFloat3(&f3);
            typed(f3, 12);
            break;
        }
        case 12: {
            ZrVector4 f4;
            in.readFloat4(&f4);
            typed(f4, 16);
            break;
        }
        case 13: {
            const uint32_t n = uint32_t(arg) * 2 + (op >> 7);
            const uint32_t got = in.read(scratch, n);
            ZR_FUZZ_CHECK(got <= n);
            if (model) {
                const uint32_t want = std::min(n, model->mSize - model->mAt);
                ZR_FUZZ_CHECK(got == want);
                ZR_FUZZ_CHECK(got == 0 || std::memcmp(scratch, model->mpData + model->mAt, got) == 0);
                model->mAt += got;
            }
            break;
        }
        case 14: {
            const uint32_t size = arg % 40;
            std::memset(scratch, 'x', sizeof(scratch));
            const uint32_t stored = in.readString(reinterpret_cast<char*>(scratch), size);
            ZR_FUZZ_CHECK(size == 0 ? stored == 0 : stored < size && scratch[stored] == 0);
            ZR_FUZZ_CHECK(scratch[size] == 'x'); // nothing written beyond the buffer
            if (model) {
                uint32_t n = 0;
                while (model->mAt < model->mSize) {
                    const uint8_t c = model->mpData[model->mAt++];
                    if (!c) break;
                    if (size && n + 1 < size) expected[n++] = c;
                }
                ZR_FUZZ_CHECK(stored == n);
                ZR_FUZZ_CHECK(n == 0 || std::memcmp(scratch, expected, n) == 0);
            }
            break;
        }
        case 15: {
            // Sometimes a huge count: it must stop at the end of the data.
            const uint32_t n = op & 0x80 ? 0xFFFFFFF0u + arg : arg;
            in.skip(n);
            if (model) model->mAt += std::min(n, model->mSize - model->mAt);
            break;
        }
        case 16: {
            const uint32_t alignment = 1u << (arg % 12);
            in.skipToAlignment(alignment);
            if (model) {
                const uint32_t over = model->mAt % alignment;
                if (over) model->mAt += std::min(alignment - over, model->mSize - model->mAt);
            }
            break;
        }
        case 17: {
            const int32_t offset = int32_t(int8_t(arg)) * (op & 0x80 ? 4096 : 1);
            const uint32_t origin = (op >> 5) % 3;
            in.seek(uint32_t(offset), origin);
            if (model) {
                // The memory stream takes a beginning offset as unsigned.
                int64_t target = uint32_t(offset);
                if (origin == ZrStream::ORIGIN_CURRENT) target = std::clamp<int64_t>(int64_t(model->mAt) + offset, 0, INT32_MAX);
                if (origin == ZrStream::ORIGIN_END) target = offset > int64_t(model->mSize) ? 0 : int64_t(model->mSize) - offset;
                model->mAt = uint32_t(std::clamp<int64_t>(target, 0, model->mSize));
            }
            break;
        }
        case 18: in.fill(); break;
        default: break;
        }
        const uint32_t at = in.tell();
        ZR_FUZZ_CHECK(at <= stream.getSize());
        if (model) ZR_FUZZ_CHECK(at == model->mAt);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 0x100000) return 0;
    const uint32_t bufferSize = data[0] < 128 ? data[0] : uint32_t(data[0]) * 64;
    const uint32_t piece = 1 + data[1] % 32;
    const uint32_t length = std::min<uint32_t>(data[2], uint32_t(size - 3));
    const uint8_t* program = data + 3;
    std::vector<uint8_t> bytes(program + length, data + size);
    const uint32_t dataSize = uint32_t(bytes.size());

    {
        ZrMemoryStream stream(bytes.data(), dataSize, ZrMemoryStream::MODE_READ);
        cModel model{bytes.data(), dataSize};
        {
            ZrDataReader in(&stream, bufferSize);
            run(in, stream, &model, program, length);
        }
        ZR_FUZZ_CHECK(stream.tell() == model.mAt);
    }
    {
        cPieceStream stream(bytes.data(), dataSize, piece);
        uint32_t at = 0;
        {
            ZrDataReader in(&stream, bufferSize);
            run(in, stream, nullptr, program, length);
            at = in.tell();
        }
        ZR_FUZZ_CHECK(stream.tell() == at);
    }
    return 0;
}
