#pragma once
// A model ("mod"): the joints with their rest pose and inverse bind matrices,
// the primitives (one indexed draw each) with their bounding records, the part
// table, the material records and one vertex and one 16-bit index buffer on
// the device, the bounds, level-of-detail distances and light group, and the
// optional blocks of the normal recalculation.
//
// File (little-endian): a 128-byte header ("MOD\0", u16 version 210, counts,
// table offsets, bounds), at 0x80 the envelope count, then at their offsets in
// this order: joints (24-byte records, local matrices, inverse bind matrices,
// the 256-byte joint-number map), 32-byte part records, 128-byte material
// records, 48-byte primitive records directly followed by the 144-byte
// envelope records, vertex data, index data, the normal-recalculation block.
//
// The file is read into native records: every count, offset and index is
// checked against the file before use, and a table that lies before the one
// read last is refused (the tables are read front to back). A primitive names
// its first envelope record by index. A model of more than 255 joints, parent
// links that loop or leave the joints, map entries, envelope joints and
// material indices that name nothing, and draws outside the index data are
// refused too. A bad file prints why and loads nothing.
//
//   cResource* r = sResource::getInstance()->getResource(&rModel::DTI, "pl\\body", 1);
//   rModel* m = static_cast<rModel*>(r);
//   for (uint32_t i = 0; m && i < m->mPrimitiveNum; ++i) draw(m->mpPrimitive[i]);
//
// Threads: loaded and bound on the loading thread, then read only, by any
// number of draw threads.

#include "engine/io/cResource.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class rMaterial;

namespace nDraw {
class IndexBuffer;
class Material;
class VertexBuffer;
} // namespace nDraw

class rModel : public cResource {
    ZR_DTI_DECLARE(rModel)

    static constexpr uint32_t MAGIC = 0x444F4D; // "MOD\0"
    static constexpr uint16_t VERSION = 210;
    static constexpr uint32_t HEADER_SIZE = 0x80;
    static constexpr uint32_t JOINT_MAX = 255; ///< joint indices are bytes; 0xFF is none
    static constexpr uint8_t NO_JOINT = 0xFF;
    static constexpr uint32_t JOINT_NO_NUM = 256;
    static constexpr uint32_t MATERIAL_INLINE_NUM = 4;
    static constexpr uint32_t MATERIAL_RECORD_SIZE = 128;

    /// One joint as stored (24 bytes).
    struct JointInfo {
        uint8_t mNo = 0;        ///< joint number
        uint8_t mParent = 0xFF; ///< parent index, 0xFF root
        uint8_t mSymmetry = 0;  ///< index of the mirror joint
        uint8_t mReserved = 0;
        float mRadius = 0.0f; ///< bounding radius
        float mLength = 0.0f;
        float mOffset[3] = {}; ///< rest offset from the parent
    };
    static_assert(sizeof(JointInfo) == 24);

    /// One part record: the part number; the other 28 bytes are carried unread.
    struct PartsInfo {
        uint32_t mPartNo = 0;
        uint8_t mReserved[28] = {};
    };
    static_assert(sizeof(PartsInfo) == 32);

    /// The bounds of a primitive on one joint (144 bytes as stored).
    struct Envelope {
        uint32_t mJoint = 0; ///< the joint carrying the bounds of a skinned primitive
        uint8_t mReserved0[12] = {};
        float mSphere[4] = {}; ///< centre and radius
        float mMin[4] = {};
        float mMax[4] = {};
        float mOBB[4][4] = {}; ///< rows 0-2 the axes scaled by the half extents, row 3 the centre
        uint8_t mReserved1[16] = {};
    };
    static_assert(sizeof(Envelope) == 144);

    /// One primitive: one indexed draw (48 bytes as stored; the word at +0x2C, a
    /// pointer in the file's own machine, is the index of its first envelope here).
    struct Primitive {
        uint32_t mPassMask = 0; ///< low 16 bits are ANDed with the context's pass bits
        uint32_t mPartWord = 0; ///< bits 0-11 part, 12-23 material, 24-31 level-of-detail mask
        uint8_t mFlags = 0;     ///< bit 0 drawable, bit 2 own depth sort, bits 3-7 skin-weight kind
        uint8_t mSortByte = 0;
        uint8_t mStride = 0;   ///< vertex stride in bytes
        uint8_t mTopology = 0; ///< bits 0-5 primitive type; bit 7 out of the position pass
        uint32_t mReserved0 = 0;
        uint32_t mVertexOffset = 0;
        uint32_t mTechnique = 0; ///< the shader system's handle after loading (0 unknown)
        uint32_t mIndexStart = 0;
        uint32_t mIndexNum = 0;
        uint32_t mBaseVertex = 0;
        uint8_t mReserved1 = 0;
        uint8_t mEnvelopeNum = 0;
        uint16_t mDrawGroup = 0; ///< computed at load, from 1
        uint32_t mReserved2 = 0;
        uint32_t mEnvelopeIndex = 0; ///< first envelope record, index into `mpEnvelope`

        uint32_t getPartNo() const { return mPartWord & 0xFFF; }
        uint32_t getMaterialNo() const { return (mPartWord >> 12) & 0xFFF; }
        uint32_t getLODMask() const { return mPartWord >> 24; }
    };
    static_assert(sizeof(Primitive) == 48);

    /// What `write` lays out: the one writer of the layout (tests, tools).
    struct Image {
        uint32_t mMagic = MAGIC;
        uint16_t mVersion = VERSION;
        std::vector<JointInfo> mJoint;
        std::vector<std::array<float, 16>> mLocalMatrix; ///< one per joint (identity when missing)
        std::vector<std::array<float, 16>>
            mInverseMatrix;                ///< one per joint (identity when missing)
        uint8_t mJointNoMap[JOINT_NO_NUM]; ///< filled with 0xFF by the constructor
        std::vector<PartsInfo> mParts;
        std::vector<std::array<uint8_t, MATERIAL_RECORD_SIZE>> mMaterial;
        std::vector<Primitive> mPrimitive; ///< `mEnvelopeNum` gives each one's run of `mEnvelope`
        std::vector<Envelope> mEnvelope;
        std::vector<uint8_t> mVertex;
        std::vector<uint16_t> mIndex;
        uint32_t mVertexNum = 0;
        uint32_t mPolygonNum = 0;
        float mSphere[4] = {};
        float mMin[3] = {};
        float mMax[3] = {};
        int32_t mLODMidDist = 0;
        int32_t mLODLowDist = 0;
        uint32_t mLightGroup = 0;
        uint32_t mSpare = 0;
        // Normal recalculation: present when `mNormalPointNum` is not 0.
        uint32_t mNormalPointNum = 0;
        uint16_t mNormalWidth = 0, mNormalHeight = 0;
        std::vector<uint32_t> mNormalOffset; ///< one per primitive
        std::vector<uint8_t> mNormalInput;
        std::vector<uint8_t> mVertexToTexel;
        bool mNormalBlockOffset = false; ///< store the block's offset in the header (else 0)
        Image();
    };

    rModel();
    ~rModel() override;

    const char* getExtension() override { return "mod"; }
    /// The properties of cResource, then the six counts (read only).
    void createProperty(ZrPropertyList* list) override;
    /// Reads a model; false (with the reason printed, nothing kept) for a bad one.
    bool load(ZrStream* stream) override;
    /// Binds the material objects; always true (the default material stands in).
    bool setup() override { return bindMaterials(); }
    /// Takes the material resource of the same path and binds one material per record.
    bool bindMaterials();
    /// As `bindMaterials` with the material resource given (held: one reference is the
    /// model's and is released by `clear`); null binds the default material to every record.
    bool bindMaterials(rMaterial* materials);
    /// Releases materials, buffers and tables; the model is empty afterwards.
    void clear() override;
    [[nodiscard]] static std::vector<uint8_t> write(const Image& image);

    [[nodiscard]] nDraw::Material* getMaterial(uint32_t index) const;
    [[nodiscard]] rMaterial* getMaterialResource() const { return mpMaterialResource; }
    /// Index of the first primitive of part `part`; 0 when none (as for a match at 0).
    [[nodiscard]] uint32_t findPrimitiveByPart(uint32_t part) const;
    [[nodiscard]] uint16_t getNormalUpdateWidth() const { return mNormalUpdateWidth; }
    [[nodiscard]] uint16_t getNormalUpdateHeight() const { return mNormalUpdateHeight; }
    /// The envelope records of `prim` (`prim.mEnvelopeNum` of them).
    [[nodiscard]] const Envelope* getEnvelope(const Primitive& prim) const {
        return mpEnvelope + prim.mEnvelopeIndex;
    }
    /// The bind matrix (local) and inverse bind matrix of joint `i`, 16 floats row by row.
    [[nodiscard]] const float* getLocalMatrix(uint32_t i) const {
        return mLocalMatrix.data() + 16 * i;
    }
    [[nodiscard]] const float* getInverseMatrix(uint32_t i) const {
        return mInverseMatrix.data() + 16 * i;
    }
    /// The material records, `mMaterialNum` of 128 bytes.
    [[nodiscard]] const uint8_t* getMaterialRecord(uint32_t i) const {
        return mMaterialRecord.data() + MATERIAL_RECORD_SIZE * i;
    }

    JointInfo* mpJointInfo = nullptr;
    uint32_t mJointNum = 0;
    Primitive* mpPrimitive = nullptr;
    uint32_t mPrimitiveNum = 0;
    Envelope* mpEnvelope = nullptr;
    uint32_t mEnvelopeNum = 0;
    uint32_t mMaterialNum = 0;
    uint32_t mPolygonNum = 0;
    uint32_t mVertexNum = 0;
    uint32_t mIndexNum = 0;
    uint32_t mPartsNum = 0;
    PartsInfo* mpPartsInfo = nullptr;
    uint32_t mVertexDataSize = 0;
    nDraw::IndexBuffer* mpIndexBuffer = nullptr;
    nDraw::VertexBuffer* mpVertexBuffer = nullptr;
    float mPosScale = 1.0f; ///< dequantisation scale of skinned positions
    float mSphere[4] = {};
    float mMin[4] = {};
    float mMax[4] = {};
    int32_t mLODMidDist = 0;
    int32_t mLODLowDist = 0;
    uint32_t mLightGroup = 0;
    uint32_t mSpare = 0;
    nDraw::Material* mMaterialInline[MATERIAL_INLINE_NUM] = {};
    float mPosOffset[4] = {};          ///< dequantisation offset of skinned positions
    uint8_t mJointNoMap[JOINT_NO_NUM]; ///< joint number -> index, 0xFF none
    rMaterial* mpMaterialResource = nullptr;
    nDraw::Material** mppMaterial = nullptr; ///< `mMaterialInline` or an owned array
    uint16_t mNormalUpdateWidth = 0;
    uint16_t mNormalUpdateHeight = 0;
    uint32_t* mpNormalOffset = nullptr; ///< one per primitive; null without the block
    uint32_t mNormalPointNum = 0;       ///< 0: no normal-recalculation data
    nDraw::VertexBuffer* mpNormalInput = nullptr;
    nDraw::VertexBuffer* mpVertexToTexel = nullptr;

private:
    bool fail(const char* why);
    void releaseMaterials();

    // Storage of the tables above (native records).
    std::vector<JointInfo> mJointInfo;
    std::vector<float> mLocalMatrix;
    std::vector<float> mInverseMatrix;
    std::vector<Primitive> mPrimitive;
    std::vector<Envelope> mEnvelope;
    std::vector<PartsInfo> mPartsInfo;
    std::vector<uint8_t> mMaterialRecord;
    std::vector<uint32_t> mNormalOffset;
    std::unique_ptr<nDraw::Material*[]> mMaterialArray;
};
