#pragma once
// A chain collision resource ("ccl"): the collision shapes a chain unit's nodes
// collide with, each optionally attached to a joint of a collision model.
//
// File (little-endian): a 16-byte header -- magic "CCL\0", version 0x80618, the
// entry count, the data size -- and then the entries, 64 bytes each:
//   0 u32 flags (bit 0 attached to a joint), 4 u16 joint number, 6 u16 second
//   joint number (capsules; low 12 bits 0xfff: none), 8 u8 shape type (0 sphere,
//   1 capsule, 2 box, 3 rotated box), 16 f32 x3 sphere centre / capsule first
//   point / box centre, 28 u32 identifier, 32 f32 x3 capsule second point / box
//   size (full extents), 44 f32 radius, 48 f32 x3 Euler angles of a rotated box.
//
// `load` checks the header, that the data size holds the entries and the file
// holds the data, and every entry's shape type; a bad file prints why and loads
// nothing. An empty resource (count 0) reads no block. `rChainCol::write` is the
// one writer of the layout.

#include "engine/io/cResource.h"

#include <cstdint>
#include <vector>

class rChainCol : public cResource {
    ZR_DTI_DECLARE(rChainCol)

    static constexpr uint32_t MAGIC = 0x4C4343; // "CCL\0"
    static constexpr uint32_t VERSION = 0x80618;
    static constexpr uint32_t HEADER_SIZE = 16;
    static constexpr uint32_t COL_INFO_SIZE = 64;
    static constexpr uint32_t FLAG_ATTACHED = 0x1;
    static constexpr uint16_t NO_SECOND_JOINT = 0xFFF;

    enum ShapeType : uint8_t { SHAPE_SPHERE = 0, SHAPE_CAPSULE = 1, SHAPE_BOX = 2, SHAPE_ROTATED_BOX = 3 };

    /// One entry, unpacked.
    struct ColInfo {
        uint32_t mFlags = 0;
        uint16_t mJointNo = 0;
        uint16_t mJointNo2 = NO_SECOND_JOINT;
        uint8_t mType = SHAPE_SPHERE;
        float mPos0[3] = {}; ///< sphere centre, capsule first point or box centre
        uint32_t mId = 0;
        float mPos1[3] = {}; ///< capsule second point or box size
        float mRadius = 0;
        float mAngle[3] = {}; ///< Euler angles x, y, z of a rotated box (radians)
        [[nodiscard]] bool hasSecondJoint() const { return (mJointNo2 & 0xFFF) != NO_SECOND_JOINT; }
    };

    rChainCol();
    ~rChainCol() override;

    const char* getExtension() override { return "ccl"; }
    /// Reads a whole file; false (with a line saying why) leaves the resource empty.
    bool load(ZrStream* stream) override;
    void clear() override { mInfo.clear(); }

    [[nodiscard]] uint32_t getColInfoNum() const { return static_cast<uint32_t>(mInfo.size()); }
    [[nodiscard]] const ColInfo* getColInfo(uint32_t i) const { return i < mInfo.size() ? &mInfo[i] : nullptr; }
    /// Creation stamp: a counter taken when the object was made.
    [[nodiscard]] uint32_t getStamp() const { return mStamp; }

    /// The file of `entries`.
    [[nodiscard]] static std::vector<uint8_t> write(const std::vector<ColInfo>& entries);

private:
    bool fail(const char* why);

    std::vector<ColInfo> mInfo;
    uint32_t mStamp = 0;
};
