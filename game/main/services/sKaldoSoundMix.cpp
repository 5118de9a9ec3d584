// The game sound system's mixing, pause scenes, effects and listener (see
// sKaldoSound.h): what it does besides passing requests on.

#include "engine/app/sCamera.h"
#include "engine/app/uCamera.h"
#include "engine/sound/cSoundLiveList.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "game/main/services/nKaldoServiceState.h"
#include "game/main/services/sKaldoSound.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

namespace nMixState = nKaldoServiceState;

// Where the groups lie in the request records (user values 8 and 9, see the header).
constexpr uint32_t kKaldoMixSeGroupByte = 72;
constexpr uint32_t kKaldoMixSeKindByte = 73;
constexpr uint32_t kKaldoMixStreamGroupByte = 80;

// The debug mute switch of each category.
constexpr uint32_t kKaldoMixMuteSwitch[sKaldoSound::CATEGORY_NUM] = {
    nMixState::DIP_SE_MUTE, nMixState::DIP_BGM_MUTE, nMixState::DIP_ENV_MUTE, nMixState::DIP_VOICE_MUTE};

bool kaldoMixSeRequestsOff() { return nMixState::isDipSw(nMixState::DIP_SE_NO_REQUEST); }
bool kaldoMixStreamRequestsOff() { return nMixState::isDipSw(nMixState::DIP_BGM_NO_REQUEST); }

// What a group operation does with one request of the given state and kind.
enum class KaldoMixAction { NONE, PAUSE, RESUME, STOP };

} // namespace

// --- per frame ------------------------------------------------------------------------

void sKaldoSound::move() {
    if (!mpSound) return;
    updateListener();
    const float focus = nMixState::hasFocus() ? 1.0f : 0.0f;
    for (float& f : mFocusVolume) f = focus;
    applyCategoryVolumes();
    applyReverb();
    stepEqFades();
    mpSound->move();
}

void sKaldoSound::applyCategoryVolumes() {
    if (!mpSound) return;
    float* kept[CATEGORY_NUM] = {&mSeVolume, &mBgmVolume, &mEnvVolume, &mVoiceVolume};
    for (uint32_t c = 0; c < CATEGORY_NUM; ++c) {
        if (nMixState::isDipSw(kKaldoMixMuteSwitch[c])) {
            // Muted: silent, and the kept volume stays as it was.
            mpSound->setCategoryVolume(c, 0.0f);
            continue;
        }
        const float v = mFocusVolume[c] * mSceneVolume[c] * nMixState::getSoundRatio(c);
        *kept[c] = v;
        mpSound->setCategoryVolume(c, v);
    }
}

void sKaldoSound::setMute(bool mute) {
    for (float& f : mFocusVolume) f = mute ? 0.0f : 1.0f;
}

float sKaldoSound::getSeRatio() { return nMixState::getSoundRatio(0); }
float sKaldoSound::getBgmRatio() { return nMixState::getSoundRatio(1); }
float sKaldoSound::getEnvRatio() { return nMixState::getSoundRatio(2); }
float sKaldoSound::getVoiceRatio() { return nMixState::getSoundRatio(3); }

float sKaldoSound::levelToDecibel(uint32_t level) {
    if (level == 0) return -96.0f;
    return 20.0f * std::log10(static_cast<float>(level) / 127.0f);
}

// --- groups ---------------------------------------------------------------------------

template <class F>
void sKaldoSound::forEachSeBank(bool withSystem, F&& f) {
    cSoundLiveList<rSoundRequest>::forEach([&](rSoundRequest* r) {
        if (!(r->getState() & cResource::STATE_LOADED)) return;
        if (!withSystem && strcasecmp(r->getPath(), SYSTEM_BANK) == 0) return;
        f(r);
    });
}

template <class F>
void sKaldoSound::forEachStreamBank(F&& f) {
    cSoundLiveList<rSoundStreamRequest>::forEach([&](rSoundStreamRequest* r) {
        if (r->getState() & cResource::STATE_LOADED) f(r);
    });
}

namespace {

// Runs `decide` over the requests of group `group` of an SE bank and carries out its answer
// on each request that is in the state the answer needs.
template <class Decide>
void kaldoMixSeGroup(sSound* sound, rSoundRequest* r, intptr_t key, uint32_t group, Decide&& decide) {
    if (!sound || !r || group >= sKaldoSound::SE_GROUP_NUM || kaldoMixSeRequestsOff()) return;
    for (uint32_t i = 0; i < r->getRequestNum(); ++i) {
        const rSoundRequest::Request* q = r->getRequest(i);
        if (!q || q->mData[kKaldoMixSeGroupByte] != group) continue;
        const int32_t no = q->getNo();
        const uint32_t state = sound->findSe(r, no, key);
        const uint8_t kinds = q->mData[kKaldoMixSeKindByte];
        switch (decide(kinds & 0xF, kinds >> 4, state)) {
        case KaldoMixAction::PAUSE:
            sound->pauseSe(r, no, key, false);
            break;
        case KaldoMixAction::RESUME:
            sound->resumeSe(r, no, key, false);
            break;
        case KaldoMixAction::STOP:
            sound->stopSe(r, no, key, false);
            break;
        case KaldoMixAction::NONE:
            break;
        }
    }
}

template <class Decide>
void kaldoMixStreamGroup(sSound* sound, rSoundStreamRequest* r, intptr_t key, uint32_t group, Decide&& decide) {
    if (!sound || !r || group >= sKaldoSound::STREAM_GROUP_NUM || kaldoMixStreamRequestsOff()) return;
    for (uint32_t i = 0; i < r->getRequestNum(); ++i) {
        const rSoundStreamRequest::Request* q = r->getRequest(i);
        if (!q || q->mData[kKaldoMixStreamGroupByte] != group) continue;
        const int32_t no = q->getNo();
        switch (decide(sound->findStream(r, no, -1))) {
        case KaldoMixAction::PAUSE:
            sound->pauseStream(r, no, key, false);
            break;
        case KaldoMixAction::RESUME:
            sound->resumeStream(r, no, key, false);
            break;
        default:
            break;
        }
    }
}

constexpr uint32_t kKaldoMixPlaying = sSound::STATE_PLAY;
constexpr uint32_t kKaldoMixPaused = sSound::STATE_PAUSE;

} // namespace

void sKaldoSound::pauseSeGroup(rSoundRequest* r, intptr_t key, uint32_t group) {
    kaldoMixSeGroup(mpSound, r, key, group, [](uint32_t, uint32_t, uint32_t s) {
        return s == kKaldoMixPlaying ? KaldoMixAction::PAUSE : KaldoMixAction::NONE;
    });
}

void sKaldoSound::resumeSeGroup(rSoundRequest* r, intptr_t key, uint32_t group) {
    kaldoMixSeGroup(mpSound, r, key, group, [](uint32_t, uint32_t, uint32_t s) {
        return s == kKaldoMixPaused ? KaldoMixAction::RESUME : KaldoMixAction::NONE;
    });
}

void sKaldoSound::pauseSeGroupByKindA(rSoundRequest* r, intptr_t key, uint32_t group) {
    kaldoMixSeGroup(mpSound, r, key, group, [](uint32_t a, uint32_t, uint32_t s) {
        if (s != kKaldoMixPlaying) return KaldoMixAction::NONE;
        return a == 1 ? KaldoMixAction::PAUSE : KaldoMixAction::STOP;
    });
}

void sKaldoSound::resumeSeGroupByKindA(rSoundRequest* r, intptr_t key, uint32_t group) {
    kaldoMixSeGroup(mpSound, r, key, group, [](uint32_t a, uint32_t, uint32_t s) {
        return a == 1 && s == kKaldoMixPaused ? KaldoMixAction::RESUME : KaldoMixAction::NONE;
    });
}

void sKaldoSound::pauseSeGroupByKindB(rSoundRequest* r, intptr_t key, uint32_t group) {
    kaldoMixSeGroup(mpSound, r, key, group, [](uint32_t, uint32_t b, uint32_t s) {
        if (s != kKaldoMixPlaying) return KaldoMixAction::NONE;
        return b == 1 ? KaldoMixAction::PAUSE : b == 2 ? KaldoMixAction::STOP : KaldoMixAction::NONE;
    });
}

void sKaldoSound::resumeSeGroupByKindB(rSoundRequest* r, intptr_t key, uint32_t group) {
    kaldoMixSeGroup(mpSound, r, key, group, [](uint32_t, uint32_t b, uint32_t s) {
        return b == 1 && s == kKaldoMixPaused ? KaldoMixAction::RESUME : KaldoMixAction::NONE;
    });
}

void sKaldoSound::pauseStreamGroup(rSoundStreamRequest* r, intptr_t key, uint32_t group) {
    kaldoMixStreamGroup(mpSound, r, key, group,
                        [](uint32_t s) { return s == kKaldoMixPlaying ? KaldoMixAction::PAUSE : KaldoMixAction::NONE; });
}

void sKaldoSound::resumeStreamGroup(rSoundStreamRequest* r, intptr_t key, uint32_t group) {
    kaldoMixStreamGroup(mpSound, r, key, group,
                        [](uint32_t s) { return s == kKaldoMixPaused ? KaldoMixAction::RESUME : KaldoMixAction::NONE; });
}

// --- all banks ------------------------------------------------------------------------

void sKaldoSound::pauseAllSe() {
    if (!mpSound) return;
    forEachSeBank(false, [&](rSoundRequest* r) { mpSound->pauseSe(r, -1, -1, false); });
}

void sKaldoSound::stopAllSe() {
    if (!mpSound) return;
    forEachSeBank(false, [&](rSoundRequest* r) { mpSound->stopSe(r, -1, -1, false); });
}

void sKaldoSound::stopAllSeResources() {
    if (!mpSound) return;
    forEachSeBank(true, [&](rSoundRequest* r) { mpSound->stopSe(r, -1, -1, false); });
}

void sKaldoSound::stopAllStreams() {
    if (!mpSound || kaldoMixStreamRequestsOff()) return;
    forEachStreamBank([&](rSoundStreamRequest* r) { mpSound->stopStreamWait(r, -1, -1, false); });
}

void sKaldoSound::pauseSeGroupAll(uint32_t group) {
    forEachSeBank(true, [&](rSoundRequest* r) { pauseSeGroup(r, -1, group); });
}

void sKaldoSound::resumeSeGroupAll(uint32_t group) {
    forEachSeBank(true, [&](rSoundRequest* r) { resumeSeGroup(r, -1, group); });
}

void sKaldoSound::pauseStreamGroupAll(uint32_t group) {
    forEachStreamBank([&](rSoundStreamRequest* r) { pauseStreamGroup(r, -1, group); });
}

void sKaldoSound::resumeStreamGroupAll(uint32_t group) {
    forEachStreamBank([&](rSoundStreamRequest* r) { resumeStreamGroup(r, -1, group); });
}

void sKaldoSound::pauseGameSound() {
    forEachSeBank(false, [&](rSoundRequest* r) {
        pauseSeGroupByKindB(r, -1, 0);
        pauseSeGroup(r, -1, 1);
        pauseSeGroup(r, -1, 2);
    });
    pauseStreamGroupAll(2);
}

void sKaldoSound::resumeGameSound() {
    forEachSeBank(false, [&](rSoundRequest* r) {
        resumeSeGroupByKindB(r, -1, 0);
        resumeSeGroup(r, -1, 1);
        resumeSeGroup(r, -1, 2);
    });
    resumeStreamGroupAll(2);
}

void sKaldoSound::pauseSeOnly() {
    forEachSeBank(false, [&](rSoundRequest* r) {
        pauseSeGroupByKindB(r, -1, 0);
        pauseSeGroup(r, -1, 2);
    });
}

void sKaldoSound::resumeSeOnly() {
    forEachSeBank(false, [&](rSoundRequest* r) {
        resumeSeGroupByKindB(r, -1, 0);
        resumeSeGroup(r, -1, 2);
    });
}

void sKaldoSound::pauseForCutScene() {
    forEachSeBank(false, [&](rSoundRequest* r) {
        pauseSeGroupByKindA(r, -1, 0);
        pauseSeGroupByKindA(r, -1, 2);
        pauseSeGroup(r, -1, 1);
    });
    pauseStreamGroupAll(2);
}

void sKaldoSound::resumeAfterCutScene() {
    forEachSeBank(false, [&](rSoundRequest* r) {
        resumeSeGroupByKindA(r, -1, 0);
        resumeSeGroupByKindA(r, -1, 2);
        resumeSeGroup(r, -1, 1);
    });
    resumeStreamGroupAll(2);
}

void sKaldoSound::pauseForSecretMission() {
    forEachSeBank(false, [&](rSoundRequest* r) { pauseSeGroup(r, -1, 1); });
    pauseStreamGroupAll(2);
}

void sKaldoSound::resumeAfterSecretMission() {
    forEachSeBank(false, [&](rSoundRequest* r) { resumeSeGroup(r, -1, 1); });
    resumeStreamGroupAll(2);
}

void sKaldoSound::pauseSeGroup1Stream2() {
    pauseSeGroupAll(1);
    pauseStreamGroupAll(2);
}

void sKaldoSound::resumeSeGroup1Stream2() {
    resumeSeGroupAll(1);
    resumeStreamGroupAll(2);
}

// --- pause screens --------------------------------------------------------------------

void sKaldoSound::pause() {
    pauseAllSe();
    mSavedBgmSceneVolume = mSceneVolume[sSound::CATEGORY_BGM];
    mSceneVolume[sSound::CATEGORY_BGM] *= 0.5f;
    if (!nMixState::isTimeSlow()) applyEq(EQ_PAUSE, true, 60.0f);
    pauseStreamGroupAll(0);
    pauseStreamGroupAll(2);
}

void sKaldoSound::resume() {
    resumeAllSe();
    mSceneVolume[sSound::CATEGORY_BGM] = mSavedBgmSceneVolume;
    if (!nMixState::isTimeSlow()) applyEq(EQ_NORMAL, true, 60.0f);
    resumeStreamGroupAll(0);
    resumeStreamGroupAll(2);
}

void sKaldoSound::pauseForPowerUp() {
    if (nMixState::isTimeSlow()) applyEq(EQ_NORMAL, true, 60.0f);
    pauseAllSe();
    pauseStreamGroupAll(0);
    pauseStreamGroupAll(2);
}

void sKaldoSound::resumeFromPowerUp() {
    if (nMixState::isTimeSlow()) applyEq(EQ_PAUSE, true, 60.0f);
    resumeAllSe();
    resumeStreamGroupAll(0);
    resumeStreamGroupAll(2);
}

// --- effects --------------------------------------------------------------------------

void sKaldoSound::setReverb(rSoundReverb* reverb) {
    if (!reverb) return;
    reverb->addRef();
    if (mpReverb) mpReverb->release();
    mpReverb = reverb;
}

void sKaldoSound::sendReverb(int32_t n) {
    const rSoundReverb::cSoundReverbData* preset = mpReverb ? mpReverb->getPreset(static_cast<uint32_t>(n)) : nullptr;
    if (!preset || !mpSound) return;
    ReverbBlock block;
    std::memcpy(block.mParam, preset->mParam, sizeof(block.mParam));
    (void)mpSound->setEffectParam(&block, sizeof(block));
}

void sKaldoSound::selectReverb(int32_t n) {
    if (!mpReverb || n < 0 || static_cast<uint32_t>(n) >= mpReverb->getPresetNum()) return;
    sendReverb(n);
    mReverbNo = n;
}

void sKaldoSound::applyReverb() {
    if (mReverbNo >= 0) sendReverb(mReverbNo);
}

void sKaldoSound::setEq(rSoundEQ* eq) {
    if (!eq) return;
    eq->addRef();
    if (mpEq) mpEq->release();
    mpEq = eq;
}

void sKaldoSound::applyEq(int32_t n, bool fade, float frames) {
    const rSoundEQ::cEQData* entry = mpEq && n >= 0 ? mpEq->getPreset(static_cast<uint32_t>(n)) : nullptr;
    // An entry meant for a category the output does not have is refused.
    if (!entry || entry->mCategory >= EQ_CATEGORY_NUM) return;
    const uint32_t c = entry->mCategory;
    if (fade && frames > 0.0f) {
        mEqActive[c] = true;
        mEqElapsed[c] = 0.0f;
        mEqLength[c] = frames;
        mEqPrevIndex[c] = mEqIndex[c];
        mEqIndex[c] = n;
        for (uint32_t i = 0; i < EQ_FLOAT_NUM; ++i)
            mEqIncrement[i][c] = (entry->mValue[i] - mEqCurrent[c].mValue[i]) / frames;
        return;
    }
    // At once (a fade of no length too: there is nothing to divide it into).
    mEqActive[c] = false;
    mEqElapsed[c] = 0.0f;
    mEqLength[c] = 0.0f;
    mEqPrevIndex[c] = mEqIndex[c] = n;
    EqBlock& block = mEqCurrent[c];
    block.mKind = 1;
    block.mCategory = c;
    block.mEnable = entry->mEnable;
    block.mLowType = entry->mLowType;
    block.mHighType = entry->mHighType;
    std::memcpy(block.mValue, entry->mValue, sizeof(block.mValue));
    if (mpSound) (void)mpSound->setEffectParam(&block, sizeof(block));
}

void sKaldoSound::stepEqFades() {
    for (uint32_t c = 0; c < EQ_CATEGORY_NUM; ++c) {
        if (!mEqActive[c] || !mpEq) continue;
        const rSoundEQ::cEQData* entry = mEqIndex[c] >= 0 ? mpEq->getPreset(static_cast<uint32_t>(mEqIndex[c])) : nullptr;
        if (!entry) continue;
        EqBlock block;
        block.mCategory = entry->mCategory;
        block.mEnable = entry->mEnable;
        block.mLowType = entry->mLowType;
        block.mHighType = entry->mHighType;
        for (uint32_t i = 0; i < EQ_FLOAT_NUM; ++i) {
            mEqCurrent[c].mValue[i] += mEqIncrement[i][c];
            block.mValue[i] = mEqCurrent[c].mValue[i];
        }
        mEqElapsed[c] += 1.0f;
        if (mEqElapsed[c] >= mEqLength[c]) {
            // The last step sends the entry's exact values.
            applyEq(mEqIndex[c], false, 10.0f);
        } else if (mpSound) {
            (void)mpSound->setEffectParam(&block, sizeof(block));
        }
    }
}

// --- listener -------------------------------------------------------------------------

void sKaldoSound::updateListener() {
    const sCamera* cameras = sCamera::getInstance();
    const uCamera* camera = cameras ? cameras->mViewport[0].mpCamera : nullptr;
    if (!camera || !mpSound) return;
    ZrVector3 forward = camera->mTargetPos - camera->mCameraPos;
    forward = forward.normalized(); // left as it is below the single-precision epsilon
    const ZrVector3 side = camera->mCameraUp.cross(forward).normalized();
    const ZrVector3 up = forward.cross(side);
    const ZrVector3 pos = camera->mCameraPos + forward * camera->mNearPlane;
    ZrMatrix44 m;
    m.setRow(0, {side.x, side.y, side.z, 0});
    m.setRow(1, {up.x, up.y, up.z, 0});
    m.setRow(2, {forward.x, forward.y, forward.z, 0});
    m.setRow(3, {pos.x, pos.y, pos.z, 1});
    (void)mpSound->setActiveListenerMatrix(m);
}

void sKaldoSound::setListener(uint32_t n) {
    if (n >= sSound::LISTENER_NUM || !mpSound) return;
    // Enable n first: the engine never lets the mask become empty.
    mpSound->setListenerEnable(n, true);
    for (uint32_t i = 0; i < sSound::LISTENER_NUM; ++i) {
        if (i != n) mpSound->setListenerEnable(i, false);
    }
}

uint32_t sKaldoSound::getListener() const {
    for (uint32_t i = 0; mpSound && i < sSound::LISTENER_NUM; ++i) {
        if (mpSound->isListenerEnable(i)) return i;
    }
    return 0;
}

bool sKaldoSound::setListenerMatrix(const ZrMatrix44& matrix, uint32_t n) {
    return n < sSound::LISTENER_NUM && mpSound && mpSound->setListenerMatrix(matrix, n);
}

void sKaldoSound::onDefaultAngle51() {
    if (mpSound) mpSound->setSpeakerAngle51(45.0f, 135.0f);
}

void sKaldoSound::onDefaultAngle71() {
    if (mpSound) mpSound->setSpeakerAngle71(45.0f, 135.0f, 150.0f);
}

void sKaldoSound::onDefaultAngle51Event(void* owner) { static_cast<sKaldoSound*>(owner)->onDefaultAngle51(); }
void sKaldoSound::onDefaultAngle71Event(void* owner) { static_cast<sKaldoSound*>(owner)->onDefaultAngle71(); }

void sKaldoSound::setStreamLinkMax(uint32_t n) {
    if (mpSound) mpSound->StreamLinkMax = n;
}
