#include "engine/sound/sSound.h"

#include "engine/app/uCoord.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundStreamRequest.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZR_DTI_DEFINE(sSound, cSystem, 0)

sSound* sSound::spInstance = nullptr;

namespace {

// Where the user values of a request entry lie: the word of the eight nibbles, the four
// bytes and the four 16-bit values.
struct SoundUserValueLayout {
    uint32_t mNibbles, mBytes, mShorts;
};
constexpr SoundUserValueLayout kSoundSeUserValues{68, 72, 76};
constexpr SoundUserValueLayout kSoundStreamUserValues{76, 80, 84};

float soundFromDecibel(float decibel) { return decibel <= -96.0f ? 0.0f : std::pow(10.0f, decibel / 20.0f); }

} // namespace

// --- voices ---------------------------------------------------------------------------

ZrVector3 sSound::Voice::getPosition() const {
    if (mpUnit && mpUnit->isKindOf(&uCoord::DTI)) return static_cast<const uCoord*>(mpUnit)->mWorldMatrix.translation();
    return {mParamRecord.x, mParamRecord.y, mParamRecord.z};
}

int32_t sSound::Voice::getRequestParam(uint32_t n) const {
    if (!mpRequest || n >= 16) return 0;
    const SoundUserValueLayout& at = mKind == KIND_SE ? kSoundSeUserValues : kSoundStreamUserValues;
    if (n < 8) return static_cast<int32_t>((zrSoundU32(mpRequest + at.mNibbles) >> (4 * n)) & 0xF);
    if (n < 12) return mpRequest[at.mBytes + (n - 8)];
    return static_cast<int16_t>(zrSoundU16(mpRequest + at.mShorts + 2 * (n - 12)));
}

void sSound::Voice::setPitch(int32_t cents) {
    // The base pitch of a headless voice is 0 cents.
    mPitch = cents == PITCH_RESTORE ? 0 : std::clamp(cents, -2400, 2400);
}

// --- system ---------------------------------------------------------------------------

sSound::sSound() {
    if (!spInstance) spInstance = this;
    mRing[KIND_SE].mCapacity = SE_ENTRY_DEFAULT;
    mRing[KIND_STREAM].mCapacity = STREAM_ENTRY_DEFAULT;
    for (Voice& v : mStreamVoice) v.mKind = KIND_STREAM;
}

sSound::~sSound() {
    reset();
    if (spInstance == this) spInstance = nullptr;
}

void sSound::reset() {
    std::vector<Command> dropped[2];
    {
        std::lock_guard<std::mutex> guard(mRingLock);
        for (uint32_t k = 0; k < 2; ++k) dropped[k].swap(mRing[k].mCommands);
    }
    for (const auto& list : dropped) {
        for (const Command& c : list) releaseCommand(c);
    }
    for (Voice& v : mSeVoice) freeVoice(v);
    for (Voice& v : mStreamVoice) freeVoice(v);
}

void sSound::releaseCommand(const Command& c) {
    // Play commands hold a reference to their resource until a voice takes it over.
    if (c.mKind == CMD_PLAY && c.mKey.mpResource) c.mKey.mpResource->release();
}

void sSound::freeVoice(Voice& v) {
    if (v.mState != STATE_NONE && v.mpResource) v.mpResource->release();
    const VoiceKind kind = v.mKind;
    v = Voice{};
    v.mKind = kind;
}

sSound::Voice* sSound::voices(VoiceKind kind, uint32_t* count) {
    *count = kind == KIND_SE ? SE_VOICE_NUM : STREAM_VOICE_NUM;
    return kind == KIND_SE ? mSeVoice : mStreamVoice;
}

bool sSound::post(const Command& command) {
    std::lock_guard<std::mutex> guard(mRingLock);
    Ring& ring = mRing[command.mVoiceKind];
    if (ring.mCommands.size() >= ring.mCapacity) {
        ++mDroppedCommands;
        return false;
    }
    if (command.mKind == CMD_PLAY && command.mKey.mpResource) command.mKey.mpResource->addRef();
    ring.mCommands.push_back(command);
    return true;
}

void sSound::move() {
    std::vector<Command> commands[2];
    {
        std::lock_guard<std::mutex> guard(mRingLock);
        for (uint32_t k = 0; k < 2; ++k) commands[k].swap(mRing[k].mCommands);
    }
    for (const auto& list : commands) {
        for (const Command& c : list) execute(c);
    }
    // The voice update: every sounding voice with a callback hears from it.
    for (Voice* set : {mSeVoice, mStreamVoice}) {
        const uint32_t n = set == mSeVoice ? SE_VOICE_NUM : STREAM_VOICE_NUM;
        for (uint32_t i = 0; i < n; ++i) {
            Voice& v = set[i];
            if (v.mState != STATE_NONE && v.mpCallback) v.mpCallback(&v, v.mpCallbackData);
        }
    }
}

const uint8_t* sSound::findRequestRecord(VoiceKind kind, cResource* resource, int32_t number) {
    if (!resource || number < 0) return nullptr;
    if (kind == KIND_SE && resource->isKindOf(&rSoundRequest::DTI)) {
        const rSoundRequest::Request* r = static_cast<rSoundRequest*>(resource)->findRequest(static_cast<uint32_t>(number));
        return r ? r->mData : nullptr;
    }
    if (kind == KIND_STREAM && resource->isKindOf(&rSoundStreamRequest::DTI)) {
        const rSoundStreamRequest::Request* r =
            static_cast<rSoundStreamRequest*>(resource)->findRequest(static_cast<uint32_t>(number));
        return r ? r->mData : nullptr;
    }
    return nullptr;
}

void sSound::play(const Command& c) {
    const uint8_t* record = findRequestRecord(c.mVoiceKind, c.mKey.mpResource, c.mKey.mRequestNo);
    if (!record) {
        releaseCommand(c);
        return;
    }
    uint32_t n = 0;
    Voice* set = voices(c.mVoiceKind, &n);
    for (uint32_t i = 0; i < n; ++i) {
        Voice& v = set[i];
        if (v.mState != STATE_NONE) continue;
        v = Voice{};
        v.mKind = c.mVoiceKind;
        v.mState = STATE_PLAY; // takes over the command's reference
        v.mpResource = c.mKey.mpResource;
        v.mpRequest = record;
        v.mRequestNo = c.mKey.mRequestNo;
        v.mKey = c.mKey.mKey;
        v.mParamRecord = c.mParam;
        v.mpUnit = c.mpUnit;
        v.mJoint = c.mJoint;
        v.mpCallback = c.mpCallback;
        v.mpCallbackData = c.mpData;
        return;
    }
    releaseCommand(c); // no free voice: the request is dropped
}

void sSound::execute(const Command& c) {
    if (c.mKind == CMD_PLAY) {
        play(c);
        return;
    }
    uint32_t n = 0;
    Voice* set = voices(c.mVoiceKind, &n);
    for (uint32_t i = 0; i < n; ++i) {
        Voice& v = set[i];
        if (v.mState == STATE_NONE) continue;
        const bool onUnit = c.mKind == CMD_STOP_ON_UNIT && v.mpUnit && reinterpret_cast<intptr_t>(v.mpUnit) == c.mKey.mKey;
        if (!onUnit && !c.mKey.matches(v.mpResource, v.mRequestNo, v.mKey)) continue;
        switch (c.mKind) {
        case CMD_STOP:
        case CMD_STOP_ON_UNIT:
            freeVoice(v);
            break;
        case CMD_PAUSE:
            if (v.mState == STATE_PLAY) v.mState = STATE_PAUSE;
            break;
        case CMD_RESUME:
            if (v.mState == STATE_PAUSE) v.mState = STATE_PLAY;
            break;
        case CMD_PARAM:
            if (c.mParamNo < VOICE_PARAM_NUM) v.mParam[c.mParamNo] = c.mValue;
            break;
        case CMD_PLAY:
            break;
        }
    }
}

// --- requests -------------------------------------------------------------------------

bool sSound::postPlay(VoiceKind voices, const Key& key, const Param& param, cUnit* unit, int32_t joint,
                      Callback callback, void* data) {
    return post({CMD_PLAY, voices, key, param, unit, joint, callback, data, 0, 0.0f});
}

bool sSound::requestSe(cResource* resource, int32_t requestNo, intptr_t key, const Param& param, Callback callback,
                       void* data) {
    return postPlay(KIND_SE, {resource, requestNo, key}, param, nullptr, -1, callback, data);
}

bool sSound::requestSeWithoutPos(cResource* resource, int32_t requestNo, intptr_t key, Callback callback, void* data) {
    return requestSe(resource, requestNo, key, Param{}, callback, data);
}

bool sSound::requestSeAtUnit(cResource* resource, int32_t requestNo, intptr_t key, cUnit* unit, int32_t joint,
                             Callback callback, void* data) {
    return postPlay(KIND_SE, {resource, requestNo, key}, Param{}, unit, joint, callback, data);
}

bool sSound::requestStream(cResource* resource, int32_t requestNo, intptr_t key, const Param& param, Callback callback,
                           void* data) {
    return postPlay(KIND_STREAM, {resource, requestNo, key}, param, nullptr, -1, callback, data);
}

bool sSound::requestStreamAtUnit(cResource* resource, int32_t requestNo, intptr_t key, cUnit* unit, int32_t joint,
                                 Callback callback, void* data) {
    return postPlay(KIND_STREAM, {resource, requestNo, key}, Param{}, unit, joint, callback, data);
}

// --- voice control --------------------------------------------------------------------

bool sSound::postControl(CommandKind kind, VoiceKind voices, cResource* resource, int32_t requestNo, intptr_t key) {
    return post({kind, voices, {resource, requestNo, key}, Param{}, nullptr, -1, nullptr, nullptr, 0, 0.0f});
}

void sSound::stopSe(cResource* resource, int32_t requestNo, intptr_t key, bool) {
    (void)postControl(CMD_STOP, KIND_SE, resource, requestNo, key);
}
void sSound::stopSeOnUnit(cResource* resource, int32_t requestNo, intptr_t key, bool) {
    (void)postControl(CMD_STOP_ON_UNIT, KIND_SE, resource, requestNo, key);
}
void sSound::pauseSe(cResource* resource, int32_t requestNo, intptr_t key, bool) {
    (void)postControl(CMD_PAUSE, KIND_SE, resource, requestNo, key);
}
void sSound::resumeSe(cResource* resource, int32_t requestNo, intptr_t key, bool) {
    (void)postControl(CMD_RESUME, KIND_SE, resource, requestNo, key);
}
void sSound::stopStream(cResource* resource, int32_t requestNo, intptr_t key, bool) {
    (void)postControl(CMD_STOP, KIND_STREAM, resource, requestNo, key);
}
void sSound::pauseStream(cResource* resource, int32_t requestNo, intptr_t key, bool) {
    (void)postControl(CMD_PAUSE, KIND_STREAM, resource, requestNo, key);
}
void sSound::resumeStream(cResource* resource, int32_t requestNo, intptr_t key, bool) {
    (void)postControl(CMD_RESUME, KIND_STREAM, resource, requestNo, key);
}

void sSound::stopStreamWait(cResource* resource, int32_t requestNo, intptr_t key, bool) {
    // At once, outside the ring: a headless voice is idle from the moment it stops, so the
    // wait for idle voices ends without sleeping.
    execute({CMD_STOP, KIND_STREAM, {resource, requestNo, key}, Param{}, nullptr, -1, nullptr, nullptr, 0, 0.0f});
}

void sSound::setSeParam(const Key& key, uint32_t n, float value, bool decibel) {
    (void)post({CMD_PARAM, KIND_SE, key, Param{}, nullptr, -1, nullptr, nullptr, n, decibel ? soundFromDecibel(value) : value});
}

void sSound::setStreamParam(const Key& key, uint32_t n, float value, bool decibel) {
    (void)post({CMD_PARAM, KIND_STREAM, key, Param{}, nullptr, -1, nullptr, nullptr, n,
                decibel ? soundFromDecibel(value) : value});
}

// --- queries --------------------------------------------------------------------------

uint32_t sSound::findSe(const cResource* resource, int32_t requestNo, intptr_t key) {
    const Key k{const_cast<cResource*>(resource), requestNo, key};
    for (const Voice& v : mSeVoice) {
        if (v.mState != STATE_NONE && k.matches(v.mpResource, v.mRequestNo, v.mKey)) return v.mState;
    }
    return STATE_NONE;
}

uint32_t sSound::findStream(const cResource* resource, int32_t requestNo, intptr_t key) {
    const Key k{const_cast<cResource*>(resource), requestNo, key};
    for (const Voice& v : mStreamVoice) {
        if (v.mState != STATE_NONE && k.matches(v.mpResource, v.mRequestNo, v.mKey)) return v.mState;
    }
    return STATE_NONE;
}

uint32_t sSound::countVoices(VoiceKind kind) {
    uint32_t n = 0;
    const Voice* set = voices(kind, &n);
    return static_cast<uint32_t>(std::count_if(set, set + n, [](const Voice& v) { return v.mState != STATE_NONE; }));
}

// --- mixing and output ----------------------------------------------------------------

void sSound::setCategoryVolume(uint32_t category, float volume) {
    if (category >= CATEGORY_NUM) return;
    // NaN takes the lower bound.
    mCategoryVolume[category] = volume > 0.0f ? std::min(volume, CATEGORY_VOLUME_MAX) : 0.0f;
}

float sSound::getCategoryVolume(uint32_t category) const {
    return category < CATEGORY_NUM ? mCategoryVolume[category] : 0.0f;
}

bool sSound::setEffectParam(const void* block, uint32_t size) {
    if (!block || size < 8) return false;
    uint32_t kind = 0, category = 0;
    std::memcpy(&kind, block, 4);
    std::memcpy(&category, static_cast<const uint8_t*>(block) + 4, 4);
    if (kind == 1 && size == 68 && category < EQ_CATEGORY_NUM) {
        std::memcpy(mEqBlock[category], block, size);
        mbEqBlock[category] = true;
    } else if (kind == 0 && size == 72) {
        std::memcpy(mReverbBlock, block, size);
        mbReverbBlock = true;
    } else {
        return false;
    }
    ++mEffectBlockCount;
    return true;
}

const uint8_t* sSound::getLastEqBlock(uint32_t c) const {
    return c < EQ_CATEGORY_NUM && mbEqBlock[c] ? mEqBlock[c] : nullptr;
}

const uint8_t* sSound::getLastReverbBlock() const { return mbReverbBlock ? mReverbBlock : nullptr; }

// --- listeners ------------------------------------------------------------------------

bool sSound::setListenerMatrix(const ZrMatrix44& matrix, uint32_t n) {
    if (n >= LISTENER_NUM) return false;
    mListener[n] = matrix;
    return true;
}

bool sSound::setActiveListenerMatrix(const ZrMatrix44& matrix) {
    for (uint32_t n = 0; n < LISTENER_NUM; ++n) {
        if (isListenerEnable(n)) mListener[n] = matrix;
    }
    return true;
}

void sSound::setListenerEnable(uint32_t n, bool on) {
    if (n >= LISTENER_NUM) return;
    const uint32_t mask = on ? (mListenerMask | (1u << n)) : (mListenerMask & ~(1u << n));
    if (mask != 0) mListenerMask = mask;
}

// --- settings -------------------------------------------------------------------------

void sSound::setSpeakerAngle51(float front, float surround) {
    mSpeakerAngle51[0] = std::clamp(front, 0.0f, 89.9f);
    mSpeakerAngle51[1] = std::clamp(surround, 90.0f, 179.9f);
}

void sSound::setSpeakerAngle71(float front, float surround, float enhance) {
    mSpeakerAngle71[0] = std::clamp(front, 0.0f, 89.9f);
    mSpeakerAngle71[1] = std::clamp(surround, 90.0f, 179.9f);
    mSpeakerAngle71[2] = enhance;
}

void sSound::setSeEntryNum(uint32_t n) {
    std::lock_guard<std::mutex> guard(mRingLock);
    SeEntryNum = std::max(n, 1u);
    mRing[KIND_SE].mCapacity = SeEntryNum;
    mRing[KIND_SE].mCommands.clear();
    mRing[KIND_SE].mCommands.reserve(SeEntryNum);
}
