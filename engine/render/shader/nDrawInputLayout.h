#pragma once
// The vertex format of one stream. The shader system puts one into the default
// slot of every input-layout object of its database; the draw context reads its
// stride and whether the stream advances per instance; the device input layout
// is made later, from up to four of these, against a vertex program.

#include "engine/render/resource/nDrawResource.h"

#include <cstdint>

namespace nDraw {

/// The vertex format of one stream, built from element word pairs {name reference,
/// packed word}: bits 6-10 type, 11-17 component count (of three-component vectors for
/// types 11 and 12, of colours for type 14), 18-21 first source float (in the type's
/// source units), 22-30 byte offset, 31 per instance. Adjacent elements of one type are
/// merged into as few device elements as the formats allow. The device input layout is
/// made later, from up to four of these, against a vertex program.
class InputLayout : public Resource {
    ZR_DTI_DECLARE(InputLayout)

    /// Device elements a layout holds at most (the semantic list's length); more are
    /// refused and counted in `getRefusedElementNum`.
    static constexpr uint32_t MAX_ELEMENT = 16;

    /// One device element.
    struct Element {
        const char* mpSemantic = "";
        uint32_t mSemanticIndex = 0;
        ZrGpuFormat mFormat = ZrGpuFormat::UNKNOWN;
        uint32_t mSlot = 0;
        uint32_t mOffset = 0;
        bool mbPerInstance = false;
        uint32_t mStepRate = 0; ///< 1 for per-instance data, else 0
    };

    /// An empty layout.
    InputLayout() = default;
    /// A layout known only by its stride and step (no elements).
    InputLayout(uint32_t stride, bool perInstance) : mStride(stride), mPerInstance(perInstance ? 1 : 0) {}
    /// From `count` element word pairs (2 x `count` words).
    InputLayout(const uint32_t* pairs, uint32_t count);
    ~InputLayout() override;

    /// Appends the device elements of one run of `components` components of `type` that
    /// starts at byte `offset`; `*elementNum` is the running count. Elements past
    /// `MAX_ELEMENT` are refused and counted.
    static void addElements(Element* elements, uint32_t* elementNum, uint32_t slot, uint32_t type,
                            uint32_t components, uint32_t offset, bool perInstance);
    /// Writes one element (`pair`: its two words) of the vertex at `vertex` from `source`
    /// (the vertex's source floats, indexed by the element's first-source field); returns
    /// the floats it consumed, 0 for an unknown type. Float-to-integer conversions truncate.
    static uint32_t packElement(void* vertex, const uint32_t* pair, const float* source);
    /// The half float of `f` (round toward zero; overflow gives infinity, NaN stays NaN).
    [[nodiscard]] static uint16_t floatToHalf(float f);
    /// Elements refused, over all layouts, for want of room.
    [[nodiscard]] static uint32_t getRefusedElementNum();

    [[nodiscard]] const Element* getElements() const { return mpElements; }
    [[nodiscard]] uint32_t getElementNum() const { return mElementNum; }
    [[nodiscard]] const uint32_t* getPairs() const { return mpPairs; }
    [[nodiscard]] uint32_t getPairNum() const { return mPairNum; }
    [[nodiscard]] uint32_t getStride() const { return mStride; }
    [[nodiscard]] bool isPerInstance() const { return mPerInstance != 0; }

    uint32_t mStride = 0;     ///< bytes of one vertex
    uint8_t mPerInstance = 0; ///< 1: the stream advances once per instance

private:
    Element* mpElements = nullptr; ///< one block with the copied pairs after the elements
    uint32_t mElementNum = 0;
    uint32_t* mpPairs = nullptr;
    uint32_t mPairNum = 0;
};

} // namespace nDraw
