#include "engine/render/shader/nDrawInputLayout.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

ZR_DTI_DEFINE(nDraw::InputLayout, nDraw::Resource, 0)

namespace nDraw {

// --- Input layout -----------------------------------------------------------

namespace {

std::atomic<uint32_t> gLayoutRefusedElements{0};

constexpr const char* LAYOUT_SEMANTICS[4] = {"POSITION", "NORMAL", "TANGENT", "BINORMAL"};

/// Bytes one component of a type takes (a whole vector or colour for 11, 12 and 14).
uint32_t layoutComponentBytes(uint32_t type) {
    if (type == 1 || type == 11 || type == 12 || type == 14) return 4;
    if (type >= 2 && type <= 6) return 2;
    if ((type >= 7 && type <= 10) || type == 13) return 1;
    return 0;
}

/// Source floats one component reads.
uint32_t layoutSourceUnit(uint32_t type) { return type == 11 || type == 12 ? 3 : type == 14 ? 4 : 1; }

/// Clamps with NaN taking the low bound (every comparison with NaN is false).
float layoutClamp(float v, float lo, float hi) {
    v = v > lo ? v : lo;
    return v < hi ? v : hi;
}

} // namespace

uint16_t InputLayout::floatToHalf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const uint32_t e = (bits >> 23) & 0xFF;
    const uint32_t m = bits & 0x7FFFFF;
    const int32_t exp = int32_t(e) - 112; // rebias 127 -> 15
    if (e == 255) {
        // NaN keeps the mantissa's top bits (never all zero, or it would read as infinity).
        if (m) return uint16_t(sign | 0x7C00 | std::max(1u, m >> 13));
        return uint16_t(sign | 0x7C00);
    }
    if (exp > 30) return uint16_t(sign | 0x7C00);
    if (exp < -10) return 0;
    if (exp <= 0) return uint16_t(sign | (((m | 0x800000) >> (1 - exp)) >> 13));
    return uint16_t(sign | uint32_t(exp) << 10 | (m >> 13));
}

uint32_t InputLayout::getRefusedElementNum() { return gLayoutRefusedElements.load(std::memory_order_relaxed); }

void InputLayout::addElements(Element* elements, uint32_t* elementNum, uint32_t slot, uint32_t type,
                              uint32_t components, uint32_t offset, bool perInstance) {
    using G = ZrGpuFormat;
    auto push = [&](G format, uint32_t bytes) {
        if (*elementNum >= MAX_ELEMENT) {
            gLayoutRefusedElements.fetch_add(1, std::memory_order_relaxed);
        } else {
            Element& e = elements[*elementNum];
            const uint32_t n = *elementNum;
            e.mpSemantic = n < 4 ? LAYOUT_SEMANTICS[n] : "TEXCOORD";
            e.mSemanticIndex = n < 4 ? 0 : n - 4;
            e.mFormat = format;
            e.mSlot = slot;
            e.mOffset = offset;
            e.mbPerInstance = perInstance;
            e.mStepRate = perInstance ? 1 : 0;
            ++*elementNum;
        }
        offset += bytes;
    };
    // Four- and two-component formats of types 2 to 6.
    static constexpr G WIDE[5][2] = {{G::R16G16B16A16_FLOAT, G::R16G16_FLOAT},
                                     {G::R16G16B16A16_SINT, G::R16G16_SINT},
                                     {G::R16G16B16A16_UINT, G::R16G16_UINT},
                                     {G::R16G16B16A16_SNORM, G::R16G16_SNORM},
                                     {G::R16G16B16A16_UNORM, G::R16G16_UNORM}};
    static constexpr G BYTES[4] = {G::R8G8B8A8_SINT, G::R8G8B8A8_UINT, G::R8G8B8A8_SNORM, G::R8G8B8A8_UNORM};
    uint32_t left = components;
    if (type == 1) {
        static constexpr G FLOATS[5] = {G::UNKNOWN, G::R32_FLOAT, G::R32G32_FLOAT, G::R32G32B32_FLOAT,
                                        G::R32G32B32A32_FLOAT};
        while (left) {
            const uint32_t take = left >= 4 ? 4 : left;
            push(FLOATS[take], take * 4);
            left -= take;
        }
    } else if (type >= 2 && type <= 6) {
        while (left) {
            const bool four = left >= 3;
            push(WIDE[type - 2][four ? 0 : 1], four ? 8 : 4);
            left -= std::min(left, four ? 4u : 2u);
        }
    } else if ((type >= 7 && type <= 10) || type == 13) {
        for (uint32_t g = 0; g < (components + 3) / 4; ++g) push(type == 13 ? G::R8G8B8A8_UNORM : BYTES[type - 7], 4);
    } else if (type == 11 || type == 12 || type == 14) {
        for (uint32_t c = 0; c < components; ++c) push(type == 14 ? G::R8G8B8A8_UNORM : G::R10G10B10A2_UNORM, 4);
    }
}

InputLayout::InputLayout(const uint32_t* pairs, uint32_t count) {
    if (count) updateCRC(pairs, count * 8);

    // Byte map: each byte of the vertex marked with its element's type and instance bit.
    std::vector<uint8_t> types, instance;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t w = pairs[i * 2 + 1];
        const uint32_t type = (w >> 6) & 0x1F;
        const uint32_t size = ((w >> 11) & 0x7F) * layoutComponentBytes(type);
        const uint32_t offset = (w >> 22) & 0x1FF;
        if (types.size() < offset + size) {
            types.resize(offset + size);
            instance.resize(offset + size);
        }
        for (uint32_t b = offset; b < offset + size; ++b) {
            types[b] = uint8_t(type);
            instance[b] = uint8_t(w >> 31);
        }
    }

    // Runs of one type over groups of 4 bytes.
    Element elements[MAX_ELEMENT];
    uint32_t elementNum = 0;
    uint32_t runType = 0, runComponents = 0, runOffset = 0;
    bool runInstance = false, lastInstance = false;
    for (uint32_t g = 0; g < types.size(); g += 4) {
        uint32_t type = 0;
        for (uint32_t b = g; b < g + 4 && b < types.size(); ++b) {
            if (types[b]) {
                type = types[b];
                break;
            }
        }
        lastInstance = instance[g] != 0;
        const uint32_t bytes = layoutComponentBytes(type);
        if (type && type == runType) {
            runComponents += 4 / bytes;
            continue;
        }
        if (runType) addElements(elements, &elementNum, 0, runType, runComponents, runOffset, runInstance);
        runType = bytes ? type : 0; // an unknown type leaves no run
        runComponents = bytes ? 4 / bytes : 0;
        runOffset = g;
        runInstance = lastInstance;
    }
    if (runType) addElements(elements, &elementNum, 0, runType, runComponents, runOffset, runInstance);

    // One block: the elements, then the copied pairs.
    const size_t elementBytes = sizeof(Element) * elementNum;
    auto* block = static_cast<uint8_t*>(::operator new(elementBytes + size_t(count) * 8 + 1, std::nothrow));
    if (block) {
        mpElements = reinterpret_cast<Element*>(block);
        std::uninitialized_copy_n(elements, elementNum, mpElements);
        mElementNum = elementNum;
        mpPairs = reinterpret_cast<uint32_t*>(block + elementBytes);
        if (count) std::memcpy(mpPairs, pairs, size_t(count) * 8);
        mPairNum = count;
    }
    uint32_t end = 0;
    for (uint32_t i = 0; i < elementNum; ++i) {
        const uint32_t bytes = elements[i].mFormat == ZrGpuFormat::R32G32B32A32_FLOAT ? 16
                               : elements[i].mFormat == ZrGpuFormat::R32G32B32_FLOAT ? 12
                               : (elements[i].mFormat == ZrGpuFormat::R32G32_FLOAT ||
                                  elements[i].mFormat == ZrGpuFormat::R16G16B16A16_FLOAT ||
                                  elements[i].mFormat == ZrGpuFormat::R16G16B16A16_SINT ||
                                  elements[i].mFormat == ZrGpuFormat::R16G16B16A16_UINT ||
                                  elements[i].mFormat == ZrGpuFormat::R16G16B16A16_SNORM ||
                                  elements[i].mFormat == ZrGpuFormat::R16G16B16A16_UNORM)
                                   ? 8
                                   : 4;
        end = std::max(end, elements[i].mOffset + bytes);
    }
    mStride = (end + 3) & ~3u;
    mPerInstance = lastInstance ? 1 : 0;
}

InputLayout::~InputLayout() { ::operator delete(static_cast<void*>(mpElements)); }

uint32_t InputLayout::packElement(void* vertex, const uint32_t* pair, const float* source) {
    const uint32_t w = pair[1];
    const uint32_t type = (w >> 6) & 0x1F;
    const uint32_t count = (w >> 11) & 0x7F;
    const float* src = source + ((w >> 18) & 0xF) * layoutSourceUnit(type);
    uint8_t* dst = static_cast<uint8_t*>(vertex) + ((w >> 22) & 0x1FF);
    // Stores through memcpy: vertex bytes need not be aligned for the type.
    auto put16 = [&](uint32_t i, int32_t v) {
        const uint16_t h = uint16_t(v);
        std::memcpy(dst + i * 2, &h, 2);
    };
    switch (type) {
    case 1: std::memcpy(dst, src, size_t(count) * 4); return count;
    case 2:
        for (uint32_t i = 0; i < count; ++i) put16(i, floatToHalf(src[i]));
        return count;
    case 3:
        for (uint32_t i = 0; i < count; ++i) put16(i, int32_t(layoutClamp(src[i], -32768.0f, 32767.0f)));
        return count;
    case 4:
        for (uint32_t i = 0; i < count; ++i) put16(i, int32_t(layoutClamp(src[i], 0.0f, 65535.0f)));
        return count;
    case 5:
        for (uint32_t i = 0; i < count; ++i) put16(i, int32_t(layoutClamp(src[i], -1.0f, 1.0f) * 32767.0f));
        return count;
    case 6:
        for (uint32_t i = 0; i < count; ++i) put16(i, int32_t(layoutClamp(src[i], 0.0f, 1.0f) * 65535.0f));
        return count;
    case 7:
        for (uint32_t i = 0; i < count; ++i) dst[i] = uint8_t(int32_t(layoutClamp(src[i], -128.0f, 127.0f)));
        return count;
    case 8:
        for (uint32_t i = 0; i < count; ++i) dst[i] = uint8_t(int32_t(layoutClamp(src[i], 0.0f, 255.0f)));
        return count;
    case 9:
        for (uint32_t i = 0; i < count; ++i) dst[i] = uint8_t(int32_t(layoutClamp(src[i] * 127.0f, -127.0f, 127.0f)));
        return count;
    case 10:
        for (uint32_t i = 0; i < count; ++i) dst[i] = uint8_t(int32_t(layoutClamp(src[i], 0.0f, 1.0f) * 255.0f));
        return count;
    case 13:
        for (uint32_t i = 0; i < count; ++i) {
            const float c = src[i];
            dst[i] = uint8_t(int32_t(layoutClamp(c / (c + 1.0f), 0.0f, 1.0f) * 255.0f));
        }
        return count;
    case 11:
    case 12:
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t packed = 3u << 30;
            for (uint32_t c = 0; c < 3; ++c) {
                const float v = src[i * 3 + c];
                const uint32_t q = type == 11 ? uint32_t((layoutClamp(v, -1.0f, 1.0f) + 1.0f) * 511.0f)
                                              : uint32_t(layoutClamp(v, 0.0f, 1.0f) * 1023.0f);
                packed |= (q & 0x3FF) << (c * 10);
            }
            std::memcpy(dst + i * 4, &packed, 4);
        }
        return count * 3;
    case 14:
        for (uint32_t i = 0; i < count; ++i) {
            for (uint32_t c = 0; c < 4; ++c) dst[i * 4 + c] = uint8_t(layoutClamp(src[i * 4 + c], 0.0f, 1.0f) * 255.0f);
        }
        return count * 4;
    default: return 0;
    }
}

} // namespace nDraw
