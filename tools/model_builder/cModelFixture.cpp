#include "tools/model_builder/cModelFixture.h"

#include "engine/model/nMotionTrack.h"

#include <cmath>
#include <cstring>

namespace cModelFixture {

namespace {

void fixturePutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

std::array<float, 16> fixtureTranslation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

} // namespace

rModel::Image makeCapsule(uint32_t jointNum, uint32_t ring, uint32_t segment, float height) {
    rModel::Image image;
    if (ring < 3)
        ring = 3;
    if (segment < 1)
        segment = 1;
    const float radius = height / 8.0f;
    const float step = jointNum ? height / static_cast<float>(jointNum) : 0.0f;

    // The chain: joint i sits `step` above joint i - 1; joint numbers equal indices.
    for (uint32_t i = 0; i < jointNum; ++i) {
        rModel::JointInfo j;
        j.mNo = static_cast<uint8_t>(i);
        j.mParent = i == 0 ? rModel::NO_JOINT : static_cast<uint8_t>(i - 1);
        j.mSymmetry = static_cast<uint8_t>(i);
        j.mRadius = radius + step * 0.5f;
        j.mLength = step;
        j.mOffset[1] = i == 0 ? 0.0f : step;
        image.mJoint.push_back(j);
        image.mLocalMatrix.push_back(fixtureTranslation(0.0f, j.mOffset[1], 0.0f));
        image.mInverseMatrix.push_back(
            fixtureTranslation(0.0f, -step * static_cast<float>(i), 0.0f));
        image.mJointNoMap[i] = static_cast<uint8_t>(i);
    }

    // Vertices: position (3 floats), joint index byte and three pad bytes: 16 bytes.
    const auto put = [&](float x, float y, float z) {
        fixturePutFloat(image.mVertex, x);
        fixturePutFloat(image.mVertex, y);
        fixturePutFloat(image.mVertex, z);
        const float at =
            jointNum ? std::fmin(std::fmax(y / step, 0.0f), static_cast<float>(jointNum - 1))
                     : 0.0f;
        image.mVertex.push_back(static_cast<uint8_t>(at));
        image.mVertex.insert(image.mVertex.end(), 3, 0);
        ++image.mVertexNum;
    };
    const float pi = 3.14159265f;
    put(0.0f, -radius, 0.0f); // bottom pole
    for (uint32_t s = 0; s <= segment; ++s)
        for (uint32_t r = 0; r < ring; ++r) {
            const float a = 2.0f * pi * static_cast<float>(r) / static_cast<float>(ring);
            put(radius * std::cos(a), height * static_cast<float>(s) / static_cast<float>(segment),
                radius * std::sin(a));
        }
    put(0.0f, height + radius, 0.0f); // top pole
    const uint16_t top = static_cast<uint16_t>(image.mVertexNum - 1);
    const auto at = [&](uint32_t s, uint32_t r) {
        return static_cast<uint16_t>(1 + s * ring + r % ring);
    };
    for (uint32_t r = 0; r < ring; ++r)
        image.mIndex.insert(image.mIndex.end(), {0, at(0, r + 1), at(0, r)});
    for (uint32_t s = 0; s < segment; ++s)
        for (uint32_t r = 0; r < ring; ++r)
            image.mIndex.insert(image.mIndex.end(), {at(s, r), at(s, r + 1), at(s + 1, r),
                                                     at(s, r + 1), at(s + 1, r + 1), at(s + 1, r)});
    for (uint32_t r = 0; r < ring; ++r)
        image.mIndex.insert(image.mIndex.end(), {top, at(segment, r), at(segment, r + 1)});
    image.mPolygonNum = static_cast<uint32_t>(image.mIndex.size() / 3);

    rModel::Primitive prim;
    prim.mPassMask = 0xFFFF;
    prim.mPartWord = 0x07000000; // part 0, material 0, every level of detail
    prim.mFlags = 0x01 | (jointNum ? (1u << 3) : 0u);
    prim.mStride = 16;
    prim.mTopology = 4; // triangle list
    prim.mTechnique = 0x12345000;
    prim.mIndexNum = static_cast<uint32_t>(image.mIndex.size());
    prim.mEnvelopeNum = static_cast<uint8_t>(jointNum ? jointNum : 1);
    image.mPrimitive.push_back(prim);
    for (uint32_t i = 0; i < prim.mEnvelopeNum; ++i) {
        rModel::Envelope e;
        e.mJoint = i;
        e.mSphere[1] = step * 0.5f;
        e.mSphere[3] = radius + step * 0.5f;
        e.mMin[0] = e.mMin[2] = -radius;
        e.mMax[0] = e.mMax[2] = radius;
        e.mMax[1] = jointNum ? step : height;
        e.mOBB[0][0] = e.mOBB[2][2] = radius;
        e.mOBB[1][1] = e.mMax[1] * 0.5f;
        e.mOBB[3][1] = e.mMax[1] * 0.5f;
        image.mEnvelope.push_back(e);
    }
    image.mMaterial.push_back({});
    rModel::PartsInfo part;
    image.mParts.push_back(part);

    image.mSphere[1] = height * 0.5f;
    image.mSphere[3] = height * 0.5f + radius;
    image.mMin[0] = image.mMin[2] = -radius;
    image.mMin[1] = -radius;
    image.mMax[0] = image.mMax[2] = radius;
    image.mMax[1] = height + radius;
    image.mLODMidDist = 1000;
    image.mLODLowDist = 3000;
    return image;
}

rMotionList::Image makeMotionBank(uint32_t jointNum) {
    rMotionList::Image image;
    if (jointNum == 0)
        jointNum = 1;

    // Motion 0: one track in each encoding, three keys of bytes from a fixed generator
    // (the key lengths they carry vary; the walk holds the last key).
    rMotionList::Image::Entry every;
    every.mFrameNum = 30;
    uint32_t seed = 12345;
    for (uint8_t enc = 0; enc < MotionTrack::ENCODING_NUM; ++enc) {
        rMotionList::Image::Track t;
        t.mEncoding = enc;
        t.mChannel = enc % 3;
        t.mJointNo = static_cast<uint8_t>(enc % jointNum);
        t.mConstant[3] = 1.0f;
        const uint32_t size = getMotionKeySize(enc);
        for (uint32_t k = 0; k < 3 * size; ++k) {
            seed = seed * 1103515245u + 12345u;
            t.mKeys.push_back(static_cast<uint8_t>(seed >> 16));
        }
        if (isMotionEncodingQuantised(enc)) {
            t.mHasBounds = true;
            t.mBounds = {{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
        }
        every.mTrack.push_back(t);
    }

    // Motion 1: a 30-frame loop; the root moves 3 along z over the loop, joint 0 bends.
    rMotionList::Image::Entry walk;
    walk.mFrameNum = 31;
    walk.mLoopFrame = 0;
    walk.mEndTranslation[2] = 3.0f;
    rMotionList::Image::Track root;
    root.mEncoding = 3;
    root.mChannel = MotionTrack::CHANNEL_ROOT_TRANSLATION;
    for (float z : {0.0f, 3.0f}) {
        fixturePutFloat(root.mKeys, 0.0f);
        fixturePutFloat(root.mKeys, 0.0f);
        fixturePutFloat(root.mKeys, z);
        const uint32_t frames = z == 0.0f ? 30 : 0;
        for (int i = 0; i < 4; ++i)
            root.mKeys.push_back(static_cast<uint8_t>(frames >> (8 * i)));
    }
    walk.mTrack.push_back(root);
    rMotionList::Image::Track bend;
    bend.mEncoding = 9;
    bend.mChannel = MotionTrack::CHANNEL_ROTATION;
    for (float a : {0.0f, 0.2f, 0.0f}) {
        fixturePutFloat(bend.mKeys, std::sin(a));
        fixturePutFloat(bend.mKeys, 0.0f);
        fixturePutFloat(bend.mKeys, 0.0f);
        fixturePutFloat(bend.mKeys, std::cos(a));
    }
    walk.mTrack.push_back(bend);
    walk.mHasSequence = true;
    walk.mSequence[0] = {{0x1, 15}, {0x2, 16}};
    image.mMotion = {every, walk};
    return image;
}

} // namespace cModelFixture
