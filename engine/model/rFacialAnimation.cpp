#include "engine/model/rFacialAnimation.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "engine/model/nModelBytes.h"
#include "platform/core/ZrLittleEndian.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(rFacialAnimation, cResource, 0)

namespace {

using ZrLittleEndian::get32;
using ZrLittleEndian::put32;

} // namespace

bool rFacialAnimation::fail(const char* why) {
    ZrLog::print("%s : %s %s.%s\n", getDTI()->getName(), why, mPath, getExtension());
    clear();
    return false;
}

bool rFacialAnimation::load(ZrStream* stream) {
    clear();
    std::vector<uint8_t> file;
    if (const char* why = nModelBytes::readWholeStream(stream, HEADER_SIZE, file)) return fail(why);
    if (file.empty()) return false;
    const uint32_t size = static_cast<uint32_t>(file.size());
    const uint8_t* p = file.data();
    if (get32(p) != MAGIC) {
        printMagicError();
        return false;
    }
    if (get32(p + 4) != VERSION) {
        printVersionError();
        return false;
    }
    Image image;
    const uint32_t trackNum = get32(p + 8);
    image.mFrameNum = get32(p + 12);
    image.mEyeJointRight = static_cast<int32_t>(get32(p + 16));
    image.mEyeJointLeft = static_cast<int32_t>(get32(p + 20));
    image.mEyeFlag = p[24];
    if (trackNum > TRACK_MAX) return fail("more tracks than a face can hold");
    if (uint64_t{trackNum} * TRACK_SIZE > size - HEADER_SIZE) return fail("the track table runs past the end of the file");
    image.mTrack.resize(trackNum);
    for (uint32_t t = 0; t < trackNum; ++t) {
        const uint8_t* r = p + HEADER_SIZE + t * TRACK_SIZE;
        const uint32_t keyNum = get32(r);
        const uint32_t at = get32(r + 8);
        Track& track = image.mTrack[t];
        track.mCurve = nModelBytes::getF32(r + 4);
        if (at > size || uint64_t{keyNum} * KEY_SIZE > size - at) return fail("a track's keys lie outside the file");
        track.mKey.resize(keyNum);
        for (uint32_t k = 0; k < keyNum; ++k) {
            track.mKey[k].mFrame = static_cast<int32_t>(get32(p + at + k * KEY_SIZE));
            track.mKey[k].mValue = nModelBytes::getF32(p + at + k * KEY_SIZE + 4);
            if (k > 0 && track.mKey[k].mFrame < track.mKey[k - 1].mFrame)
                return fail("a track's key frames go backwards");
        }
    }
    mImage = std::move(image);
    return true;
}

float rFacialAnimation::evaluate(uint32_t track, float frame, uint32_t cursor) const {
    if (track >= mImage.mTrack.size()) return 0.0f;
    const std::vector<Key>& keys = mImage.mTrack[track].mKey;
    if (keys.empty()) return 0.0f;
    if (cursor >= keys.size() || cursor + 1 >= keys.size()) return keys.back().mValue;
    const Key& a = keys[cursor];
    const Key& b = keys[cursor + 1];
    if (b.mFrame <= a.mFrame) return b.mValue;
    // The span is taken in 64 bits: keys at the ends of the 32-bit range would overflow.
    const int64_t span = int64_t{b.mFrame} - int64_t{a.mFrame};
    float t = (frame - static_cast<float>(a.mFrame)) / static_cast<float>(span);
    if (!(t == t)) t = 0.0f; // a NaN frame takes the first key
    t = std::clamp(t, 0.0f, 1.0f);
    const float p = std::clamp(mImage.mTrack[track].mCurve, 0.0f, 1.0f);
    const float s = (1.0f - p) * t + p * (3.0f * t * t - 2.0f * t * t * t);
    return a.mValue + (b.mValue - a.mValue) * s;
}

uint32_t rFacialAnimation::findKey(uint32_t track, float frame, uint32_t start) const {
    if (track >= mImage.mTrack.size()) return 0;
    const std::vector<Key>& keys = mImage.mTrack[track].mKey;
    uint32_t found = 0;
    for (uint32_t k = start; k < keys.size() && static_cast<float>(keys[k].mFrame) <= frame; ++k) found = k;
    return found;
}

const rFacialAnimation::Key* rFacialAnimation::getKey(uint32_t track, uint32_t index) const {
    if (track >= mImage.mTrack.size() || index >= mImage.mTrack[track].mKey.size()) return nullptr;
    return &mImage.mTrack[track].mKey[index];
}

std::vector<uint8_t> rFacialAnimation::write(const Image& image) {
    const uint32_t trackNum = static_cast<uint32_t>(image.mTrack.size());
    size_t keyTotal = 0;
    for (const Track& t : image.mTrack) keyTotal += t.mKey.size();
    std::vector<uint8_t> out(HEADER_SIZE + size_t{trackNum} * TRACK_SIZE + keyTotal * KEY_SIZE, 0);
    uint8_t* p = out.data();
    put32(p, MAGIC);
    put32(p + 4, VERSION);
    put32(p + 8, trackNum);
    put32(p + 12, image.mFrameNum);
    put32(p + 16, static_cast<uint32_t>(image.mEyeJointRight));
    put32(p + 20, static_cast<uint32_t>(image.mEyeJointLeft));
    p[24] = image.mEyeFlag;
    uint32_t at = HEADER_SIZE + trackNum * TRACK_SIZE;
    for (uint32_t t = 0; t < trackNum; ++t) {
        const Track& track = image.mTrack[t];
        uint8_t* r = p + HEADER_SIZE + t * TRACK_SIZE;
        put32(r, static_cast<uint32_t>(track.mKey.size()));
        nModelBytes::putF32(r + 4, track.mCurve);
        put32(r + 8, at);
        for (const Key& k : track.mKey) {
            put32(p + at, static_cast<uint32_t>(k.mFrame));
            nModelBytes::putF32(p + at + 4, k.mValue);
            at += KEY_SIZE;
        }
    }
    return out;
}
