#include "game/main/services/sKaldoSound.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/ZrCollision.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundReverb.h"
#include "game/actor/uActor.h"
#include "game/main/services/nKaldoServiceState.h"
#include "game/screen/uSeGenerator.h"

#include <strings.h>

ZR_DTI_DEFINE(sKaldoSound, cSystem, 0)

sKaldoSound* sKaldoSound::spInstance = nullptr;

namespace {

namespace nState = nKaldoServiceState;

// Voice parameters the front end sets.
constexpr uint32_t kKaldoSoundVolumeParams[] = {2, 5, 40};
constexpr uint32_t kKaldoSoundParams4742[] = {4, 7, 42};
constexpr uint32_t kKaldoSoundFilterParams[] = {35, 44};
constexpr float kKaldoSoundOccludedFilter = 3.0f;
constexpr int32_t kKaldoSoundTimeSlowPitch = -1200;
constexpr uint32_t kKaldoSoundOcclusionModeParam = 7;

bool kaldoSoundIsSystemBank(const cResource* r) { return strcasecmp(r->getPath(), sKaldoSound::SYSTEM_BANK) == 0; }

// The suppression switches.
bool kaldoSoundSeOff() { return nState::isDipSw(nState::DIP_SE_NO_REQUEST); }
bool kaldoSoundStreamOff() { return nState::isDipSw(nState::DIP_BGM_NO_REQUEST); }

} // namespace

// --- lifecycle ------------------------------------------------------------------------

sKaldoSound::sKaldoSound() {
    mpSound = static_cast<sSound*>(sSound::DTI.newInstance());
    spInstance = this;
    if (mpSound) {
        mpSound->mIsPanDepthMinus3dB = true;
        mpSound->setSeEntryNum(SE_ENTRY_NUM);
    }
    init();
}

sKaldoSound::~sKaldoSound() {
    if (mpReverb) mpReverb->release();
    mpReverb = nullptr;
    if (mpEq) mpEq->release();
    mpEq = nullptr;
    delete mpSound;
    mpSound = nullptr;
    if (spInstance == this) spInstance = nullptr;
}

void sKaldoSound::init() {
    if (!mpSound) return;
    for (uint32_t n = 0; n < sSound::LISTENER_NUM; ++n) mpSound->setListenerMatrix(ZrMatrix44::identity(), n);
    mListenPos = {};
    mListenDir[0] = mListenDir[1] = {};
    mListenParam[0] = mListenParam[1] = 0;
    mSeVolume = mpSound->getCategoryVolume(sSound::CATEGORY_SE);
    mBgmVolume = mpSound->getCategoryVolume(sSound::CATEGORY_BGM);
    mEnvVolume = mpSound->getCategoryVolume(sSound::CATEGORY_ENV);
    mVoiceVolume = mpSound->getCategoryVolume(sSound::CATEGORY_VOICE);
    for (uint32_t c = 0; c < CATEGORY_NUM; ++c) mFocusVolume[c] = mSceneVolume[c] = 1.0f;
    mSavedBgmSceneVolume = 1.0f;
    onDefaultAngle51();
    onDefaultAngle71();
    mpSound->setLFEGain(LFE_GAIN);
    mpSound->setLimiterEnable(true);
    mpSound->StreamLinkMax = STREAM_LINK_MAX;
    mpSound->setDecryption(true, DECRYPTION_KEY);
}

void sKaldoSound::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    using P = ZrProperty;
    // The engine sound system's settings appear under the game's system.
    list->addField("sSound", P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);
    if (mpSound) {
        list->addField("LFEGain", P::TYPE_F32, P::ATTR_NOSTORE, mpSound, &mpSound->mLFEGain);
        list->addAccessor("StreamLinkMax", P::TYPE_U32, P::ATTR_NOSTORE, this,
                          +[](void* owner) -> uint32_t { return static_cast<sKaldoSound*>(owner)->mpSound->StreamLinkMax; },
                          +[](void* owner, uint32_t v) { static_cast<sKaldoSound*>(owner)->setStreamLinkMax(v); });
        list->addField("SpeakerAngle(5.1ch)", P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);
        list->addEvent("Default Angle", this, &onDefaultAngle51Event);
        list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
        list->addField("SpeakerAngle(7.1ch)", P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);
        list->addEvent("Default Angle", this, &onDefaultAngle71Event);
        list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    }
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void sKaldoSound::reset() {
    if (mpSound) mpSound->reset();
}

// --- requests -------------------------------------------------------------------------

void sKaldoSound::requestSe(cResource* resource, int32_t requestNo, intptr_t key, int32_t) {
    if (kaldoSoundSeOff() || !mpSound) return;
    (void)mpSound->requestSeWithoutPos(resource, requestNo, key, nullptr, nullptr);
}

void sKaldoSound::requestSeEx(cResource* resource, int32_t requestNo, intptr_t key, const sSound::Param& param, int32_t,
                              ZrObject* owner) {
    if (kaldoSoundSeOff() || isSoundOffOwner(owner) || !mpSound) return;
    (void)mpSound->requestSe(resource, requestNo, key, param, &onVoice, nullptr);
}

void sKaldoSound::requestSeModel(cResource* resource, int32_t requestNo, intptr_t key, cUnit* unit, int32_t,
                                 ZrObject* owner) {
    if (kaldoSoundSeOff() || isSoundOffOwner(owner) || !mpSound) return;
    (void)mpSound->requestSeAtUnit(resource, requestNo, key, unit, -1, &onVoice, nullptr);
}

void sKaldoSound::requestSeJoint(cResource* resource, int32_t requestNo, intptr_t key, cUnit* unit, int32_t joint,
                                 ZrObject* owner) {
    if (isSoundOffOwner(owner) || kaldoSoundSeOff() || !mpSound) return;
    if (joint == -1) {
        // The owner has been checked already.
        requestSeModel(resource, requestNo, key, unit, 0, nullptr);
        return;
    }
    (void)mpSound->requestSeAtUnit(resource, requestNo, key, unit, joint, &onVoice, nullptr);
}

void sKaldoSound::requestStream(cResource* resource, int32_t requestNo, int32_t, const sSound::Param& param) {
    if (kaldoSoundStreamOff() || !resource || !mpSound) return;
    (void)mpSound->requestStream(resource, requestNo, -1, param, &onVoice, nullptr);
}

void sKaldoSound::requestStreamJoint(cResource* resource, int32_t requestNo, int32_t, cUnit* unit, int32_t joint) {
    if (kaldoSoundStreamOff() || !resource || !mpSound) return;
    (void)mpSound->requestStreamAtUnit(resource, requestNo, -1, unit, joint, &onVoice, nullptr);
}

// --- control --------------------------------------------------------------------------

sSound::Key sKaldoSound::select(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode, bool anyKeyInMode2) {
    switch (mode) {
    case 0:
        return {resource, -1, -1};
    case 1:
        return {resource, requestNo, -1};
    case 2:
        return {nullptr, -1, anyKeyInMode2 ? -1 : key};
    default:
        return {resource, requestNo, key};
    }
}

void sKaldoSound::forward(ControlOp op, cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode) {
    if (!mpSound) return;
    const sSound::Key k = select(resource, requestNo, key, mode);
    (mpSound->*op)(k.mpResource, k.mRequestNo, k.mKey, false);
}

void sKaldoSound::stopSe(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode) {
    forward(&sSound::stopSe, resource, requestNo, key, mode);
}

void sKaldoSound::pauseSe(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode) {
    forward(&sSound::pauseSe, resource, requestNo, key, mode);
}

void sKaldoSound::resumeSe(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode) {
    forward(&sSound::resumeSe, resource, requestNo, key, mode);
}

void sKaldoSound::stopSeOnUnit(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode) {
    forward(&sSound::stopSeOnUnit, resource, requestNo, key, mode);
}

void sKaldoSound::stopStream(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode) {
    // The null table is refused before the mode applies.
    if (kaldoSoundStreamOff() || !resource) return;
    forward(&sSound::stopStreamWait, resource, requestNo, key, mode);
    forward(&sSound::stopStream, resource, requestNo, key, mode);
}

void sKaldoSound::pauseStream(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode) {
    if (!kaldoSoundStreamOff()) forward(&sSound::pauseStream, resource, requestNo, key, mode);
}

void sKaldoSound::resumeStream(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode) {
    if (!kaldoSoundStreamOff()) forward(&sSound::resumeStream, resource, requestNo, key, mode);
}

void sKaldoSound::setSeParams(const sSound::Key& key, const uint32_t* params, uint32_t count, float value) {
    if (!mpSound) return;
    for (uint32_t i = 0; i < count; ++i) mpSound->setSeParam(key, params[i], value, false);
}

void sKaldoSound::setSeVolume(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode, float value) {
    setSeParams(select(resource, requestNo, key, mode, true), kKaldoSoundVolumeParams, 3, value);
}

void sKaldoSound::setSeParam10(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode, uint32_t value) {
    const uint32_t param = 10;
    setSeParams(select(resource, requestNo, key, mode), &param, 1, static_cast<float>(value));
}

void sKaldoSound::setSeParam4742(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode, float value) {
    setSeParams(select(resource, requestNo, key, mode, true), kKaldoSoundParams4742, 3, value);
}

void sKaldoSound::setSeParam8(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode, uint32_t value) {
    const uint32_t param = 8;
    setSeParams(select(resource, requestNo, key, mode), &param, 1, static_cast<float>(value));
}

void sKaldoSound::setSeFilter(cResource* resource, int32_t requestNo, intptr_t key, float value) {
    setSeParams({resource, requestNo, key}, kKaldoSoundFilterParams, 2, value);
}

void sKaldoSound::setStreamFilter(cResource* resource, int32_t requestNo, intptr_t key, float value) {
    if (!mpSound) return;
    for (uint32_t p : kKaldoSoundFilterParams) mpSound->setStreamParam({resource, requestNo, key}, p, value, false);
}

void sKaldoSound::resumeAllSe() {
    if (mpSound) mpSound->resumeSe(nullptr, -1, -1, false);
}

uint32_t sKaldoSound::getSeState(cResource* resource, int32_t requestNo, intptr_t key) {
    return resource && mpSound ? mpSound->findSe(resource, requestNo, key) : 0;
}

uint32_t sKaldoSound::getStreamState(cResource* resource, int32_t requestNo) {
    return resource && mpSound ? mpSound->findStream(resource, requestNo, -1) : 0;
}

bool sKaldoSound::isSoundOffOwner(ZrObject* owner) {
    if (!owner || !owner->isKindOf(&uActor::DTI)) return false;
    return static_cast<uActor*>(owner)->mIsEnemyTableOverflow && nState::getGameDifficulty() == 4;
}

// --- the voice callback ---------------------------------------------------------------

void sKaldoSound::onVoice(sSound::Voice* voice, void*) {
    if (!voice) return;
    applyTimeSlowPitch(voice);
    if (spInstance) spInstance->applyOcclusion(voice);
}

void sKaldoSound::applyTimeSlowPitch(sSound::Voice* voice) {
    cResource* r = voice->getResource();
    if (voice->getKind() != sSound::KIND_SE || !r || !r->isKindOf(&rSoundRequest::DTI)) return;
    // System sounds and the player's own keep their pitch.
    if (kaldoSoundIsSystemBank(r) || strncasecmp(r->getPath(), "sound\\se\\player", 15) == 0) return;
    voice->setPitch(nState::isTimeSlow() ? kKaldoSoundTimeSlowPitch : sSound::PITCH_RESTORE);
}

void sKaldoSound::applyOcclusion(sSound::Voice* voice) {
    const uSeGenerator* generator = mpSeGenerator;
    if (!generator || !mpSound) return;
    const int32_t mode = voice->getRequestParam(kKaldoSoundOcclusionModeParam);
    if (mode == 1) return;
    const ZrVector3 source = voice->getPosition();
    const ZrVector3 listener = mpSound->getListenerPosition();
    bool occluded = false;
    float attenuation = 1.0f;
    if ((source - listener).lengthSq() != 0.0f) {
        ZrLineSegment segment{listener, source};
        segment.clearW();
        ZrTriangle triangles[uSeGenerator::OCCLUDER_TRIANGLE_NUM];
        for (uint32_t i = 0; i < generator->mOccluder.size(); ++i) {
            const uSeGenerator::Occluder& o = generator->mOccluder[i];
            if (!(o.mFlag & uSeGenerator::OCCLUDER_ENABLE) || generator->checkOccluderCondition(i) != 1) continue;
            uSeGenerator::getOccluderTriangles(o, triangles);
            for (const ZrTriangle& t : triangles) {
                if (ZrCollision::isHitTriangleSegment(t, segment)) {
                    occluded = true;
                    attenuation *= o.mAttenuation;
                    break; // one hit per occluder
                }
            }
        }
    }
    float factor = occluded ? attenuation : 1.0f;
    if (mode != 2) {
        // Muffled while occluded; the filter goes back to open when not.
        const float filter = occluded ? kKaldoSoundOccludedFilter : 0.0f;
        const sSound::Key key{voice->getResource(), voice->getRequestNo(), voice->getKey()};
        if (voice->getKind() == sSound::KIND_SE && key.mpResource) {
            setSeParams(key, kKaldoSoundFilterParams, 2, filter);
        } else if (voice->getKind() == sSound::KIND_STREAM && key.mpResource) {
            for (uint32_t p : kKaldoSoundFilterParams) mpSound->setStreamParam(key, p, filter, false);
        }
    }
    voice->setOcclusionVolume(factor);
}
