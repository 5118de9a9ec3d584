#include "engine/model/rModel.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrStream.h"
#include "engine/io/sResource.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/resource/rMaterial.h"
#include "engine/render/sShader2.h"
#include "platform/core/ZrLittleEndian.h"

#include <algorithm>
#include <array>
#include <cstring>

ZR_DTI_DEFINE(rModel, cResource, 0)

namespace {

using ZrLittleEndian::get16;
using ZrLittleEndian::get32;

constexpr uint32_t MODEL_JOINT_INFO_SIZE = 24;
constexpr uint32_t MODEL_MATRIX_SIZE = 64;
constexpr uint32_t MODEL_PARTS_SIZE = 32;
constexpr uint32_t MODEL_PRIMITIVE_SIZE = 48;
constexpr uint32_t MODEL_ENVELOPE_SIZE = 144;

float modelFloat(const uint8_t* p) {
    const uint32_t bits = get32(p);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Whether `count` records of `size` bytes from `offset` lie inside a file of `fileSize`.
bool modelFits(uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize) {
    return offset <= fileSize && count * size <= fileSize - offset;
}

void modelPut16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void modelPut32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void modelPutF(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    modelPut32(out, bits);
}
void modelPatch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    ZrLittleEndian::put32(out.data() + at, v);
}

const std::array<float, 16> kModelIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

rModel::Image::Image() {
    std::memset(mJointNoMap, NO_JOINT, sizeof(mJointNoMap));
}

rModel::rModel() {
    std::memset(mJointNoMap, NO_JOINT, sizeof(mJointNoMap));
    mAttr = ATTR_NATIVE;
}

rModel::~rModel() {
    clear();
}

void rModel::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    using P = ZrProperty;
    list->addField("mJointNum", P::TYPE_U32, P::ATTR_READONLY, this, &mJointNum);
    list->addField("mPrimitiveNum", P::TYPE_U32, P::ATTR_READONLY, this, &mPrimitiveNum);
    list->addField("mPolygonNum", P::TYPE_U32, P::ATTR_READONLY, this, &mPolygonNum);
    list->addField("mVertexNum", P::TYPE_U32, P::ATTR_READONLY, this, &mVertexNum);
    list->addField("mIndexNum", P::TYPE_U32, P::ATTR_READONLY, this, &mIndexNum);
    list->addField("mMaterialNum", P::TYPE_U32, P::ATTR_READONLY, this, &mMaterialNum);
}

void rModel::releaseMaterials() {
    if (mppMaterial) {
        for (uint32_t i = 0; i < mMaterialNum; ++i) {
            if (mppMaterial[i])
                mppMaterial[i]->release();
            mppMaterial[i] = nullptr;
        }
    }
    mppMaterial = nullptr;
    mMaterialArray.reset();
    if (mpMaterialResource) {
        mpMaterialResource->release();
        mpMaterialResource = nullptr;
    }
}

void rModel::clear() {
    // Everything goes, renderer or not: a model dropped without one must not keep its
    // tables and buffers.
    releaseMaterials();
    if (mpVertexBuffer)
        mpVertexBuffer->release();
    if (mpIndexBuffer)
        mpIndexBuffer->release();
    if (mpNormalInput)
        mpNormalInput->release();
    if (mpVertexToTexel)
        mpVertexToTexel->release();
    mpVertexBuffer = nullptr;
    mpIndexBuffer = nullptr;
    mpNormalInput = nullptr;
    mpVertexToTexel = nullptr;
    mJointInfo = {};
    mLocalMatrix = {};
    mInverseMatrix = {};
    mPrimitive = {};
    mEnvelope = {};
    mPartsInfo = {};
    mMaterialRecord = {};
    mNormalOffset = {};
    mpJointInfo = nullptr;
    mpPrimitive = nullptr;
    mpEnvelope = nullptr;
    mpPartsInfo = nullptr;
    mpNormalOffset = nullptr;
    mJointNum = mPrimitiveNum = mEnvelopeNum = mMaterialNum = 0;
    mPolygonNum = mVertexNum = mIndexNum = mPartsNum = mVertexDataSize = 0;
    mNormalPointNum = 0;
    mNormalUpdateWidth = mNormalUpdateHeight = 0;
    mPosScale = 1.0f;
    std::memset(mPosOffset, 0, sizeof(mPosOffset));
    std::memset(mJointNoMap, NO_JOINT, sizeof(mJointNoMap));
}

bool rModel::fail(const char* why) {
    ZrLog::print("%s : %s %s.%s\n", getDTI()->getName(), why, mPath, getExtension());
    clear();
    return false;
}

nDraw::Material* rModel::getMaterial(uint32_t index) const {
    return mppMaterial && index < mMaterialNum ? mppMaterial[index] : nullptr;
}

uint32_t rModel::findPrimitiveByPart(uint32_t part) const {
    for (uint32_t i = 0; i < mPrimitiveNum; ++i)
        if (mpPrimitive[i].getPartNo() == part)
            return i;
    return 0;
}

bool rModel::load(ZrStream* stream) {
    clear();
    if (!stream)
        return false;
    const uint32_t size = stream->getSize();
    std::vector<uint8_t> data(size);
    if (size && stream->read(data.data(), size) != size)
        return fail("the file ends early");
    if (size < HEADER_SIZE + 4) {
        // Too short for its header: what the magic word holds decides the message.
        const uint32_t magic = size >= 4 ? get32(data.data()) : 0;
        if (magic != MAGIC) {
            ZrLog::print("file magic is broken. [this:%d correct:%d]\n", static_cast<int>(magic),
                         static_cast<int>(MAGIC));
            return false;
        }
        return fail("the header is cut short");
    }
    const uint8_t* p = data.data();
    const uint32_t magic = get32(p);
    if (magic != MAGIC) {
        ZrLog::print("file magic is broken. [this:%d correct:%d]\n", static_cast<int>(magic),
                     static_cast<int>(MAGIC));
        return false;
    }
    const uint16_t version = get16(p + 4);
    if (version != VERSION) {
        ZrLog::print("resource data version is wrong. [this:%d correct:%d]\n",
                     static_cast<int>(version), static_cast<int>(VERSION));
        return false;
    }
    const uint32_t jointNum = get16(p + 0x06);
    const uint32_t primitiveNum = get16(p + 0x08);
    const uint32_t materialNum = get16(p + 0x0A);
    const uint32_t vertexNum = get32(p + 0x0C);
    const uint32_t indexNum = get32(p + 0x10);
    const uint32_t polygonNum = get32(p + 0x14);
    const uint32_t vertexSize = get32(p + 0x18);
    const uint32_t partsNum = get32(p + 0x20);
    const uint32_t jointAt = get32(p + 0x24);
    const uint32_t partsAt = get32(p + 0x28);
    const uint32_t materialAt = get32(p + 0x2C);
    const uint32_t primitiveAt = get32(p + 0x30);
    const uint32_t vertexAt = get32(p + 0x34);
    const uint32_t indexAt = get32(p + 0x38);
    const uint32_t normalAt = get32(p + 0x3C);
    const uint32_t envelopeNum = get32(p + HEADER_SIZE);
    if (jointNum > JOINT_MAX)
        return fail("the model has more than 255 joints");

    // The tables are read front to back: each must start at or after the end of the one
    // before it, and lie inside the file.
    uint64_t cursor = HEADER_SIZE + 4;
    const auto take = [&](uint32_t at, uint64_t bytes) {
        if (at < cursor || !modelFits(at, 1, bytes, size))
            return false;
        cursor = uint64_t{at} + bytes;
        return true;
    };

    std::vector<JointInfo> joints(jointNum);
    std::vector<float> local(16 * size_t{jointNum});
    std::vector<float> inverse(16 * size_t{jointNum});
    uint8_t map[JOINT_NO_NUM];
    std::memset(map, NO_JOINT, sizeof(map));
    if (jointNum) {
        const uint64_t bytes =
            uint64_t{jointNum} * (MODEL_JOINT_INFO_SIZE + 2 * MODEL_MATRIX_SIZE) + JOINT_NO_NUM;
        if (!take(jointAt, bytes))
            return fail("the joint data lies outside the file or before the header's end");
        const uint8_t* j = p + jointAt;
        for (uint32_t i = 0; i < jointNum; ++i, j += MODEL_JOINT_INFO_SIZE) {
            JointInfo& info = joints[i];
            info.mNo = j[0];
            info.mParent = j[1];
            info.mSymmetry = j[2];
            info.mReserved = j[3];
            info.mRadius = modelFloat(j + 4);
            info.mLength = modelFloat(j + 8);
            for (int c = 0; c < 3; ++c)
                info.mOffset[c] = modelFloat(j + 12 + 4 * c);
        }
        for (uint32_t k = 0; k < 16 * jointNum; ++k, j += 4)
            local[k] = modelFloat(j);
        for (uint32_t k = 0; k < 16 * jointNum; ++k, j += 4)
            inverse[k] = modelFloat(j);
        std::memcpy(map, j, JOINT_NO_NUM);
        // Every parent lies inside the joints and every chain of parents ends at a root.
        for (uint32_t i = 0; i < jointNum; ++i) {
            uint32_t at = i, steps = 0;
            while (joints[at].mParent != NO_JOINT) {
                if (joints[at].mParent >= jointNum)
                    return fail("a joint's parent lies past the joints");
                at = joints[at].mParent;
                if (++steps > jointNum)
                    return fail("the joints' parent links form a loop");
            }
            if (joints[i].mSymmetry != NO_JOINT && joints[i].mSymmetry >= jointNum)
                return fail("a joint's mirror joint lies past the joints");
        }
        for (uint32_t n = 0; n < JOINT_NO_NUM; ++n)
            if (map[n] != NO_JOINT && map[n] >= jointNum)
                return fail("the joint-number map names a joint the model lacks");
    }

    // The count is checked against the file before anything is sized by it.
    std::vector<PartsInfo> parts;
    if (partsNum) {
        if (!modelFits(partsAt, partsNum, MODEL_PARTS_SIZE, size) ||
            !take(partsAt, uint64_t{partsNum} * MODEL_PARTS_SIZE))
            return fail("the part records lie outside the file or before the table read last");
        parts.resize(partsNum);
        for (uint32_t i = 0; i < partsNum; ++i) {
            const uint8_t* r = p + partsAt + MODEL_PARTS_SIZE * i;
            parts[i].mPartNo = get32(r);
            std::memcpy(parts[i].mReserved, r + 4, sizeof(parts[i].mReserved));
        }
    }

    std::vector<uint8_t> materials;
    if (materialNum) {
        if (!take(materialAt, uint64_t{materialNum} * MATERIAL_RECORD_SIZE))
            return fail("the material records lie outside the file or before the table read last");
        materials.assign(p + materialAt,
                         p + materialAt + size_t{materialNum} * MATERIAL_RECORD_SIZE);
    }

    std::vector<Primitive> prims(primitiveNum);
    std::vector<Envelope> envelopes;
    if (primitiveNum || envelopeNum) {
        if (uint64_t{envelopeNum} * MODEL_ENVELOPE_SIZE > size)
            return fail("the envelope count is larger than the file");
        if (!take(primitiveAt, uint64_t{primitiveNum} * MODEL_PRIMITIVE_SIZE +
                                   uint64_t{envelopeNum} * MODEL_ENVELOPE_SIZE))
            return fail("the primitive records lie outside the file or before the table read last");
        envelopes.resize(envelopeNum);
        const uint8_t* r = p + primitiveAt;
        for (uint32_t i = 0; i < primitiveNum; ++i, r += MODEL_PRIMITIVE_SIZE) {
            Primitive& pr = prims[i];
            pr.mPassMask = get32(r + 0x00);
            pr.mPartWord = get32(r + 0x04);
            pr.mFlags = r[0x08];
            pr.mSortByte = r[0x09];
            pr.mStride = r[0x0A];
            pr.mTopology = r[0x0B];
            pr.mReserved0 = get32(r + 0x0C);
            pr.mVertexOffset = get32(r + 0x10);
            pr.mTechnique = get32(r + 0x14);
            pr.mIndexStart = get32(r + 0x18);
            pr.mIndexNum = get32(r + 0x1C);
            pr.mBaseVertex = get32(r + 0x20);
            pr.mReserved1 = r[0x24];
            pr.mEnvelopeNum = r[0x25];
            pr.mReserved2 = get32(r + 0x28);
        }
        for (uint32_t i = 0; i < envelopeNum; ++i, r += MODEL_ENVELOPE_SIZE) {
            Envelope& e = envelopes[i];
            e.mJoint = get32(r);
            std::memcpy(e.mReserved0, r + 4, sizeof(e.mReserved0));
            for (int c = 0; c < 4; ++c) {
                e.mSphere[c] = modelFloat(r + 0x10 + 4 * c);
                e.mMin[c] = modelFloat(r + 0x20 + 4 * c);
                e.mMax[c] = modelFloat(r + 0x30 + 4 * c);
            }
            for (int k = 0; k < 16; ++k)
                e.mOBB[k / 4][k % 4] = modelFloat(r + 0x40 + 4 * k);
            std::memcpy(e.mReserved1, r + 0x80, sizeof(e.mReserved1));
            if (jointNum && e.mJoint >= jointNum)
                return fail("an envelope names a joint the model lacks");
        }
    }

    // Draw groups: a new group starts where technique, vertex offset, material, topology or
    // stride change (the technique as stored, before it becomes a handle).
    uint16_t group = 1;
    for (uint32_t i = 0; i < primitiveNum; ++i) {
        prims[i].mDrawGroup = group;
        if (i + 1 < primitiveNum) {
            const Primitive& a = prims[i];
            const Primitive& b = prims[i + 1];
            if (a.mTechnique != b.mTechnique || a.mVertexOffset != b.mVertexOffset ||
                a.getMaterialNo() != b.getMaterialNo() ||
                (a.mTopology & 0x3F) != (b.mTopology & 0x3F) || a.mStride != b.mStride)
                ++group;
        }
    }
    // Techniques become handles; each primitive takes the next run of envelopes.
    const sShader2* shaders = sShader2::getInstance();
    uint32_t nextEnvelope = 0;
    for (uint32_t i = 0; i < primitiveNum; ++i) {
        Primitive& pr = prims[i];
        pr.mTechnique = shaders ? shaders->findObject(pr.mTechnique) : 0;
        if (pr.mEnvelopeNum > envelopeNum - nextEnvelope)
            return fail("the primitives' envelope runs exceed the envelope records");
        pr.mEnvelopeIndex = nextEnvelope;
        nextEnvelope += pr.mEnvelopeNum;
        if (pr.getMaterialNo() >= materialNum)
            return fail("a primitive names a material the model lacks");
        if (uint64_t{pr.mIndexStart} + pr.mIndexNum > indexNum)
            return fail("a primitive draws past the index data");
        if (vertexSize && pr.mVertexOffset > vertexSize)
            return fail("a primitive's vertices start past the vertex data");
    }

    std::vector<uint8_t> vertex, index;
    if (vertexSize) {
        if (!take(vertexAt, vertexSize))
            return fail("the vertex data lies outside the file or before the table read last");
        vertex.assign(p + vertexAt, p + vertexAt + vertexSize);
    }
    if (indexNum) {
        if (!take(indexAt, uint64_t{indexNum} * 2))
            return fail("the index data lies outside the file or before the table read last");
        index.assign(p + indexAt, p + indexAt + size_t{indexNum} * 2);
    }

    // Normal recalculation: at its offset, or directly after what was read last.
    uint32_t pointNum = 0;
    uint16_t normalWidth = 0, normalHeight = 0;
    std::vector<uint32_t> normalOffset;
    std::vector<uint8_t> normalInput, vertexToTexel;
    {
        uint64_t at = normalAt ? normalAt : cursor;
        if (normalAt && normalAt < cursor)
            return fail("the normal-recalculation block lies before the table read last");
        if (!modelFits(at, 1, 4, size))
            return fail("the normal-recalculation block lies outside the file");
        pointNum = get32(p + at);
        at += 4;
        if (pointNum) {
            if (!modelFits(at, 1, 4 + 4 * uint64_t{primitiveNum} + 4, size))
                return fail("the normal-recalculation block is cut short");
            normalWidth = get16(p + at);
            normalHeight = get16(p + at + 2);
            at += 4;
            normalOffset.resize(primitiveNum);
            for (uint32_t i = 0; i < primitiveNum; ++i, at += 4)
                normalOffset[i] = get32(p + at);
            for (std::vector<uint8_t>* block : {&normalInput, &vertexToTexel}) {
                if (!modelFits(at, 1, 4, size))
                    return fail("the normal-recalculation block is cut short");
                const uint32_t bytes = get32(p + at);
                at += 4;
                if (!modelFits(at, 1, bytes, size))
                    return fail("a normal-recalculation buffer runs past the end of the file");
                block->assign(p + at, p + at + bytes);
                at += bytes;
            }
        }
    }

    // Everything checked: keep it.
    mJointInfo = std::move(joints);
    mLocalMatrix = std::move(local);
    mInverseMatrix = std::move(inverse);
    mPartsInfo = std::move(parts);
    mMaterialRecord = std::move(materials);
    mPrimitive = std::move(prims);
    mEnvelope = std::move(envelopes);
    mJointNum = jointNum;
    mPrimitiveNum = primitiveNum;
    mEnvelopeNum = envelopeNum;
    mMaterialNum = materialNum;
    mPolygonNum = polygonNum;
    mVertexNum = vertexNum;
    mIndexNum = indexNum;
    mPartsNum = partsNum;
    mVertexDataSize = vertexSize;
    mpJointInfo = mJointInfo.empty() ? nullptr : mJointInfo.data();
    mpPartsInfo = mPartsInfo.empty() ? nullptr : mPartsInfo.data();
    mpPrimitive = mPrimitive.empty() ? nullptr : mPrimitive.data();
    mpEnvelope = mEnvelope.empty() ? nullptr : mEnvelope.data();
    std::memcpy(mJointNoMap, map, sizeof(map));
    for (int c = 0; c < 4; ++c)
        mSphere[c] = modelFloat(p + 0x40 + 4 * c);
    for (int c = 0; c < 3; ++c) {
        mMin[c] = modelFloat(p + 0x50 + 4 * c);
        mMax[c] = modelFloat(p + 0x60 + 4 * c);
    }
    mMin[3] = mMax[3] = 0.0f;
    mLODMidDist = static_cast<int32_t>(get32(p + 0x70));
    mLODLowDist = static_cast<int32_t>(get32(p + 0x74));
    mLightGroup = get32(p + 0x78);
    mSpare = get32(p + 0x7C);
    if (mJointNum) {
        mPosScale = std::max({mMax[0], mMax[1], mMax[2]}) - std::min({mMin[0], mMin[1], mMin[2]});
        for (int c = 0; c < 3; ++c)
            mPosOffset[c] = mMin[c];
    } else {
        mPosScale = 1.0f;
        for (int c = 0; c < 3; ++c)
            mPosOffset[c] = 0.0f;
    }
    mPosOffset[3] = 0.0f;
    if (!vertex.empty())
        mpVertexBuffer =
            new nDraw::VertexBuffer(vertexSize, nDraw::Buffer::USAGE_DEFAULT, vertex.data());
    if (!index.empty())
        mpIndexBuffer =
            new nDraw::IndexBuffer(indexNum * 2, nDraw::Buffer::USAGE_DEFAULT, index.data());
    if ((vertexSize && !mpVertexBuffer) || (indexNum && !mpIndexBuffer)) {
        ZrLog::print("メモリ不足です\n");
        ZrLog::print("memory allocate failed.\n");
        clear();
        return false;
    }
    mNormalPointNum = pointNum;
    if (pointNum) {
        mNormalUpdateWidth = normalWidth;
        mNormalUpdateHeight = normalHeight;
        mNormalOffset = std::move(normalOffset);
        mpNormalOffset = mNormalOffset.empty() ? nullptr : mNormalOffset.data();
        mpNormalInput = new nDraw::VertexBuffer(static_cast<uint32_t>(normalInput.size()),
                                                nDraw::Buffer::USAGE_DEFAULT,
                                                normalInput.empty() ? nullptr : normalInput.data());
        mpVertexToTexel = new nDraw::VertexBuffer(
            static_cast<uint32_t>(vertexToTexel.size()), nDraw::Buffer::USAGE_DEFAULT,
            vertexToTexel.empty() ? nullptr : vertexToTexel.data());
    }
    return true;
}

bool rModel::bindMaterials() {
    rMaterial* materials = nullptr;
    if (sResource* rs = sResource::getInstance())
        materials = static_cast<rMaterial*>(rs->getResource(&rMaterial::DTI, mPath, 1));
    return bindMaterials(materials);
}

bool rModel::bindMaterials(rMaterial* materials) {
    releaseMaterials();
    mpMaterialResource = materials;
    if (mMaterialNum <= MATERIAL_INLINE_NUM) {
        mppMaterial = mMaterialInline;
    } else {
        mMaterialArray.reset(new nDraw::Material*[mMaterialNum]);
        mppMaterial = mMaterialArray.get();
    }
    for (uint32_t i = 0; i < mMaterialNum; ++i) {
        nDraw::Material* m = materials ? materials->getMaterial(getMaterialRecord(i)) : nullptr;
        if (!m)
            m = nDraw::Material::getDefault();
        // A material being released is not taken: the slot stays empty.
        mppMaterial[i] = m->tryAddRef() ? m : nullptr;
    }
    return true;
}

std::vector<uint8_t> rModel::write(const Image& image) {
    std::vector<uint8_t> out(HEADER_SIZE, 0);
    const uint32_t jointNum = static_cast<uint32_t>(image.mJoint.size());
    ZrLittleEndian::put32(out.data(), image.mMagic);
    ZrLittleEndian::put16(out.data() + 4, image.mVersion);
    ZrLittleEndian::put16(out.data() + 6, static_cast<uint16_t>(jointNum));
    ZrLittleEndian::put16(out.data() + 8, static_cast<uint16_t>(image.mPrimitive.size()));
    ZrLittleEndian::put16(out.data() + 0x0A, static_cast<uint16_t>(image.mMaterial.size()));
    modelPatch32(out, 0x0C, image.mVertexNum);
    modelPatch32(out, 0x10, static_cast<uint32_t>(image.mIndex.size()));
    modelPatch32(out, 0x14, image.mPolygonNum);
    modelPatch32(out, 0x18, static_cast<uint32_t>(image.mVertex.size()));
    modelPatch32(out, 0x20, static_cast<uint32_t>(image.mParts.size()));
    const auto putFloatAt = [&](size_t at, float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        modelPatch32(out, at, bits);
    };
    for (int c = 0; c < 4; ++c)
        putFloatAt(0x40 + 4 * c, image.mSphere[c]);
    for (int c = 0; c < 3; ++c) {
        putFloatAt(0x50 + 4 * c, image.mMin[c]);
        putFloatAt(0x60 + 4 * c, image.mMax[c]);
    }
    modelPatch32(out, 0x70, static_cast<uint32_t>(image.mLODMidDist));
    modelPatch32(out, 0x74, static_cast<uint32_t>(image.mLODLowDist));
    modelPatch32(out, 0x78, image.mLightGroup);
    modelPatch32(out, 0x7C, image.mSpare);
    modelPut32(out, static_cast<uint32_t>(image.mEnvelope.size()));

    const auto here = [&] { return static_cast<uint32_t>(out.size()); };
    if (jointNum) {
        modelPatch32(out, 0x24, here());
        for (const JointInfo& j : image.mJoint) {
            out.push_back(j.mNo);
            out.push_back(j.mParent);
            out.push_back(j.mSymmetry);
            out.push_back(j.mReserved);
            modelPutF(out, j.mRadius);
            modelPutF(out, j.mLength);
            for (float f : j.mOffset)
                modelPutF(out, f);
        }
        for (const auto* list : {&image.mLocalMatrix, &image.mInverseMatrix})
            for (uint32_t i = 0; i < jointNum; ++i)
                for (float f : (i < list->size() ? (*list)[i] : kModelIdentity))
                    modelPutF(out, f);
        out.insert(out.end(), image.mJointNoMap, image.mJointNoMap + JOINT_NO_NUM);
    }
    if (!image.mParts.empty()) {
        modelPatch32(out, 0x28, here());
        for (const PartsInfo& part : image.mParts) {
            modelPut32(out, part.mPartNo);
            out.insert(out.end(), part.mReserved, part.mReserved + sizeof(part.mReserved));
        }
    }
    modelPatch32(out, 0x2C, here());
    for (const auto& m : image.mMaterial)
        out.insert(out.end(), m.begin(), m.end());
    modelPatch32(out, 0x30, here());
    for (const Primitive& pr : image.mPrimitive) {
        modelPut32(out, pr.mPassMask);
        modelPut32(out, pr.mPartWord);
        out.push_back(pr.mFlags);
        out.push_back(pr.mSortByte);
        out.push_back(pr.mStride);
        out.push_back(pr.mTopology);
        modelPut32(out, pr.mReserved0);
        modelPut32(out, pr.mVertexOffset);
        modelPut32(out, pr.mTechnique);
        modelPut32(out, pr.mIndexStart);
        modelPut32(out, pr.mIndexNum);
        modelPut32(out, pr.mBaseVertex);
        out.push_back(pr.mReserved1);
        out.push_back(pr.mEnvelopeNum);
        modelPut16(out, pr.mDrawGroup);
        modelPut32(out, pr.mReserved2);
        modelPut32(out, 0); // the envelope link is computed by the reader
    }
    for (const Envelope& e : image.mEnvelope) {
        modelPut32(out, e.mJoint);
        out.insert(out.end(), e.mReserved0, e.mReserved0 + sizeof(e.mReserved0));
        for (float f : e.mSphere)
            modelPutF(out, f);
        for (float f : e.mMin)
            modelPutF(out, f);
        for (float f : e.mMax)
            modelPutF(out, f);
        for (const auto& row : e.mOBB)
            for (float f : row)
                modelPutF(out, f);
        out.insert(out.end(), e.mReserved1, e.mReserved1 + sizeof(e.mReserved1));
    }
    if (!image.mVertex.empty()) {
        modelPatch32(out, 0x34, here());
        out.insert(out.end(), image.mVertex.begin(), image.mVertex.end());
    }
    if (!image.mIndex.empty()) {
        modelPatch32(out, 0x38, here());
        for (uint16_t i : image.mIndex)
            modelPut16(out, i);
    }
    if (image.mNormalBlockOffset)
        modelPatch32(out, 0x3C, here());
    modelPut32(out, image.mNormalPointNum);
    if (image.mNormalPointNum) {
        modelPut16(out, image.mNormalWidth);
        modelPut16(out, image.mNormalHeight);
        for (size_t i = 0; i < image.mPrimitive.size(); ++i)
            modelPut32(out, i < image.mNormalOffset.size() ? image.mNormalOffset[i] : 0);
        for (const auto* block : {&image.mNormalInput, &image.mVertexToTexel}) {
            modelPut32(out, static_cast<uint32_t>(block->size()));
            out.insert(out.end(), block->begin(), block->end());
        }
    }
    return out;
}
