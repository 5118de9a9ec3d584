#include "engine/model/rMotionList.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"
#include "platform/core/ZrLittleEndian.h"

#include <cstring>

ZR_DTI_DEFINE(rMotionList, cResource, 0)

namespace {

using ZrLittleEndian::get16;
using ZrLittleEndian::get32;

float motionListFloat(const uint8_t* p) {
    const uint32_t bits = get32(p);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

void motionListPutFloat(std::vector<uint8_t>& out, size_t at, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    ZrLittleEndian::put32(out.data() + at, bits);
}

// Whether `count` records of `size` bytes from `offset` lie inside a file of `fileSize`.
bool motionListFits(uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize) {
    return offset <= fileSize && count * size <= fileSize - offset;
}

} // namespace

uint32_t rMotionList::SequenceList::getMask(uint32_t i) const {
    return i < mEntryNum ? get32(mpEntry + 8 * i) : 0;
}

uint32_t rMotionList::SequenceList::getLength(uint32_t i) const {
    return i < mEntryNum ? get32(mpEntry + 8 * i + 4) : 0;
}

rMotionList::rMotionList() { mAttr = ATTR_NATIVE; }

rMotionList::~rMotionList() { clear(); }

void rMotionList::clear() {
    mData = std::vector<uint8_t>();
    mMotion.clear();
    mMotionAt.clear();
    mTrack.clear();
    mBounds.clear();
    mKeyFrame.clear();
}

const rMotionList::Motion* rMotionList::getMotion(uint32_t index) const {
    if (index >= mMotionAt.size() || mMotionAt[index] < 0) return nullptr;
    return &mMotion[static_cast<size_t>(mMotionAt[index])];
}

bool rMotionList::fail(const char* why) {
    ZrLog::print("%s : %s %s.%s\n", getDTI()->getName(), why, mPath, getExtension());
    clear();
    return false;
}

bool rMotionList::load(ZrStream* stream) {
    clear();
    if (!stream) return false;
    const uint32_t size = stream->getSize();
    if (size == 0) {
        ZrLog::print("リソースファイルのサイズが合いません、バージョンによって更新されている可能性があります。 %s %s.%s\n",
                     getDTI()->getName(), mPath, getExtension());
        return false;
    }
    std::vector<uint8_t> data(size);
    if (stream->read(data.data(), size) != size) return fail("the file ends early");
    if (size < 8) return fail("the header is cut short");
    const uint8_t* p = data.data();
    if (get32(p) != MAGIC) {
        printMagicError();
        return false;
    }
    if (get16(p + 4) != VERSION) return false; // an older or newer bank: refused quietly
    const uint32_t count = get16(p + 6);
    if (!motionListFits(8, count, 4, size)) return fail("the motion table runs past the end of the file");

    // Native records are built into locals and indices first; addresses are taken once
    // the arrays stop growing.
    struct Pending {
        Motion mMotion;
        size_t mFirstTrack = 0;
        size_t mFirstKeyFrame = 0;
        bool mHasKeyFrame = false;
    };
    std::vector<Pending> pending;
    std::vector<int32_t> at(count, -1);
    std::vector<MotionTrack> tracks;
    std::vector<KeyFrameTrack> keyFrames;
    std::vector<MotionTrackBounds> bounds;
    std::vector<int32_t> boundsAt; // per track: index in `bounds`, -1 none
    const uint8_t* const end = p + size;

    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t recordOffset = get32(p + 8 + 4 * i);
        if (recordOffset == 0) continue;
        if (!motionListFits(recordOffset, 1, RECORD_SIZE, size)) return fail("a motion record lies outside the file");
        const uint8_t* r = p + recordOffset;
        Pending m;
        m.mMotion.mTrackNum = get32(r + 0x04);
        m.mMotion.mFrameNum = get32(r + 0x08);
        m.mMotion.mLoopFrame = static_cast<int32_t>(get32(r + 0x0C));
        for (int c = 0; c < 4; ++c) {
            m.mMotion.mEndTranslation[c] = motionListFloat(r + 0x10 + 4 * c);
            m.mMotion.mEndRotation[c] = motionListFloat(r + 0x20 + 4 * c);
        }
        m.mMotion.mFlags = get16(r + 0x30);
        m.mMotion.mKeyFrameWord = get16(r + 0x32);

        // Joint tracks.
        const uint32_t trackOffset = get32(r + 0x00);
        if (m.mMotion.mTrackNum && !motionListFits(trackOffset, m.mMotion.mTrackNum, TRACK_SIZE, size))
            return fail("a motion's track array runs past the end of the file");
        m.mFirstTrack = tracks.size();
        for (uint32_t t = 0; t < m.mMotion.mTrackNum; ++t) {
            const uint8_t* tr = p + trackOffset + TRACK_SIZE * t;
            MotionTrack track;
            track.mEncoding = tr[0];
            track.mChannel = tr[1];
            track.mJointType = tr[2];
            track.mJointNo = tr[3];
            track.mWeight = motionListFloat(tr + 4);
            for (int c = 0; c < 4; ++c) track.mConstant[c] = motionListFloat(tr + 16 + 4 * c);
            if (track.mEncoding >= MotionTrack::ENCODING_NUM) return fail("a track has an unknown key encoding");
            if (track.mEncoding == 0) ZrLog::print("bad parameter\n");
            const uint32_t keyOffset = get32(tr + 12);
            if (keyOffset != 0 && getMotionKeySize(track.mEncoding) != 0) {
                if (!motionListFits(keyOffset, 1, getMotionKeySize(track.mEncoding), size))
                    return fail("a track's keys lie outside the file");
                track.mpKeys = p + keyOffset;
                track.mpKeysEnd = end; // the walk stops at the ending key or the file's end
            }
            if (isMotionEncodingQuantised(track.mEncoding)) {
                const uint32_t boundsOffset = get32(tr + 32);
                if (boundsOffset != 0) {
                    if (!motionListFits(boundsOffset, 1, BOUNDS_SIZE, size))
                        return fail("a track's bounds record lies outside the file");
                    // Kept native: eight floats read field by field.
                    MotionTrackBounds b;
                    for (int c = 0; c < 4; ++c) {
                        b.mScale[c] = motionListFloat(p + boundsOffset + 4 * c);
                        b.mBias[c] = motionListFloat(p + boundsOffset + 16 + 4 * c);
                    }
                    boundsAt.push_back(static_cast<int32_t>(bounds.size()));
                    bounds.push_back(b);
                } else if (track.mpKeys) {
                    return fail("a quantised track has keys but no bounds record");
                } else {
                    boundsAt.push_back(-1);
                }
            } else {
                boundsAt.push_back(-1);
            }
            tracks.push_back(track);
        }

        // Sequence lists.
        const uint32_t sequenceOffset = get32(r + 0x34);
        if (sequenceOffset != 0) {
            if (!motionListFits(sequenceOffset, SEQUENCE_LIST_NUM, SEQUENCE_LIST_SIZE, size))
                return fail("a motion's sequence lists lie outside the file");
            m.mMotion.mHasSequence = true;
            for (uint32_t s = 0; s < SEQUENCE_LIST_NUM; ++s) {
                const uint8_t* list = p + sequenceOffset + SEQUENCE_LIST_SIZE * s;
                const int32_t entries = static_cast<int32_t>(get32(list + 0x40));
                const uint32_t entryOffset = get32(list + 0x44);
                if (entries < 0 || !motionListFits(entryOffset, static_cast<uint32_t>(entries), 8, size))
                    return fail("a sequence list's entries lie outside the file");
                m.mMotion.mSequence[s].mpEntry = p + entryOffset;
                m.mMotion.mSequence[s].mEntryNum = static_cast<uint32_t>(entries);
            }
        }

        // Key-frame value tracks.
        const uint32_t keyFrameNum = m.mMotion.getKeyFrameNum();
        const uint32_t keyFrameOffset = get32(r + 0x38);
        if (keyFrameNum != 0 && keyFrameOffset != 0) {
            if (!motionListFits(keyFrameOffset, keyFrameNum, KEY_FRAME_TRACK_SIZE, size))
                return fail("a motion's key-frame tracks lie outside the file");
            m.mHasKeyFrame = true;
            m.mFirstKeyFrame = keyFrames.size();
            for (uint32_t k = 0; k < keyFrameNum; ++k) {
                const uint8_t* kr = p + keyFrameOffset + KEY_FRAME_TRACK_SIZE * k;
                KeyFrameTrack track;
                track.mType = kr[0];
                track.mWorkId = get32(kr) >> 8;
                track.mKeyNum = get32(kr + 4);
                const uint32_t keys = get32(kr + 8);
                if (keys != 0) {
                    if (!motionListFits(keys, track.mKeyNum, KEY_FRAME_KEY_SIZE, size))
                        return fail("a key-frame track's keys lie outside the file");
                    track.mpKeys = p + keys;
                } else {
                    track.mKeyNum = 0;
                }
                keyFrames.push_back(track);
            }
        }
        at[i] = static_cast<int32_t>(pending.size());
        pending.push_back(m);
    }

    // Keep the bytes, then point the native records at them and at each other.
    mData = std::move(data);
    const uint8_t* const base = mData.data();
    const auto rebase = [&](const uint8_t* q) { return q ? base + (q - p) : nullptr; };
    mBounds = std::move(bounds);
    mTrack = std::move(tracks);
    for (size_t t = 0; t < mTrack.size(); ++t) {
        mTrack[t].mpKeys = rebase(mTrack[t].mpKeys);
        mTrack[t].mpKeysEnd = rebase(mTrack[t].mpKeysEnd);
        mTrack[t].mpBounds = boundsAt[t] < 0 ? nullptr : &mBounds[static_cast<size_t>(boundsAt[t])];
    }
    mKeyFrame = std::move(keyFrames);
    for (KeyFrameTrack& k : mKeyFrame) k.mpKeys = rebase(k.mpKeys);
    mMotion.reserve(pending.size());
    for (Pending& m : pending) {
        Motion motion = m.mMotion;
        motion.mpTrack = motion.mTrackNum ? mTrack.data() + m.mFirstTrack : nullptr;
        for (SequenceList& s : motion.mSequence) s.mpEntry = rebase(s.mpEntry);
        motion.mpKeyFrameTrack = m.mHasKeyFrame ? mKeyFrame.data() + m.mFirstKeyFrame : nullptr;
        mMotion.push_back(motion);
    }
    mMotionAt = std::move(at);
    return true;
}

std::vector<uint8_t> rMotionList::write(const Image& image) {
    std::vector<uint8_t> out(8 + 4 * image.mMotion.size(), 0);
    ZrLittleEndian::put32(out.data(), MAGIC);
    ZrLittleEndian::put16(out.data() + 4, image.mVersion);
    ZrLittleEndian::put16(out.data() + 6, static_cast<uint16_t>(image.mMotion.size()));
    const auto grow = [&out](size_t bytes) {
        while (out.size() % 16) out.push_back(0);
        const size_t at = out.size();
        out.resize(at + bytes, 0);
        return at;
    };
    const auto put32 = [&out](size_t at, uint32_t v) { ZrLittleEndian::put32(out.data() + at, v); };
    for (size_t i = 0; i < image.mMotion.size(); ++i) {
        const Image::Entry& e = image.mMotion[i];
        if (!e.mPresent) continue;
        const size_t record = grow(RECORD_SIZE);
        put32(8 + 4 * i, static_cast<uint32_t>(record));
        put32(record + 0x04, static_cast<uint32_t>(e.mTrack.size()));
        put32(record + 0x08, e.mFrameNum);
        put32(record + 0x0C, static_cast<uint32_t>(e.mLoopFrame));
        for (int c = 0; c < 4; ++c) {
            motionListPutFloat(out, record + 0x10 + 4 * c, e.mEndTranslation[c]);
            motionListPutFloat(out, record + 0x20 + 4 * c, e.mEndRotation[c]);
        }
        ZrLittleEndian::put16(out.data() + record + 0x30, e.mFlags);
        ZrLittleEndian::put16(out.data() + record + 0x32,
                              static_cast<uint16_t>((e.mKeyFrame.size() & 0x1F) | (e.mRelocationFlags & 7u) << 8));
        if (!e.mTrack.empty()) {
            const size_t trackArray = grow(TRACK_SIZE * e.mTrack.size());
            put32(record, static_cast<uint32_t>(trackArray));
            for (size_t t = 0; t < e.mTrack.size(); ++t) {
                const Image::Track& tr = e.mTrack[t];
                const size_t rec = trackArray + TRACK_SIZE * t;
                out[rec + 0] = tr.mEncoding;
                out[rec + 1] = tr.mChannel;
                out[rec + 2] = tr.mJointType;
                out[rec + 3] = tr.mJointNo;
                motionListPutFloat(out, rec + 4, tr.mWeight);
                for (int c = 0; c < 4; ++c) motionListPutFloat(out, rec + 16 + 4 * c, tr.mConstant[c]);
                if (!tr.mKeys.empty()) {
                    const size_t keys = grow(tr.mKeys.size());
                    std::memcpy(out.data() + keys, tr.mKeys.data(), tr.mKeys.size());
                    put32(rec + 12, static_cast<uint32_t>(keys));
                }
                if (tr.mHasBounds) {
                    const size_t bounds = grow(BOUNDS_SIZE);
                    for (int c = 0; c < 4; ++c) {
                        motionListPutFloat(out, bounds + 4 * c, tr.mBounds.mScale[c]);
                        motionListPutFloat(out, bounds + 16 + 4 * c, tr.mBounds.mBias[c]);
                    }
                    put32(rec + 32, static_cast<uint32_t>(bounds));
                }
            }
        }
        if (e.mHasSequence) {
            const size_t lists = grow(SEQUENCE_LIST_NUM * SEQUENCE_LIST_SIZE);
            put32(record + 0x34, static_cast<uint32_t>(lists));
            for (uint32_t s = 0; s < SEQUENCE_LIST_NUM; ++s) {
                const auto& entries = e.mSequence[s];
                const size_t list = lists + SEQUENCE_LIST_SIZE * s;
                put32(list + 0x40, static_cast<uint32_t>(entries.size()));
                if (entries.empty()) continue;
                const size_t at = grow(8 * entries.size());
                put32(list + 0x44, static_cast<uint32_t>(at));
                for (size_t j = 0; j < entries.size(); ++j) {
                    put32(at + 8 * j, entries[j].first);
                    put32(at + 8 * j + 4, entries[j].second);
                }
            }
        }
        if (!e.mKeyFrame.empty()) {
            const size_t table = grow(KEY_FRAME_TRACK_SIZE * e.mKeyFrame.size());
            put32(record + 0x38, static_cast<uint32_t>(table));
            for (size_t k = 0; k < e.mKeyFrame.size(); ++k) {
                const Image::KeyFrame& kf = e.mKeyFrame[k];
                const size_t rec = table + KEY_FRAME_TRACK_SIZE * k;
                put32(rec, kf.mType | (kf.mWorkId << 8));
                put32(rec + 4, static_cast<uint32_t>(kf.mKeys.size() / KEY_FRAME_KEY_SIZE));
                if (kf.mKeys.empty()) continue;
                const size_t keys = grow(kf.mKeys.size());
                std::memcpy(out.data() + keys, kf.mKeys.data(), kf.mKeys.size());
                put32(rec + 8, static_cast<uint32_t>(keys));
            }
        }
    }
    return out;
}
