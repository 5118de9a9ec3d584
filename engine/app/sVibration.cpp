#include "engine/app/sVibration.h"

#include "engine/app/rVibration.h"
#include "engine/app/sCamera.h"
#include "engine/app/sMain.h"
#include "engine/app/uCamera.h"
#include "engine/app/uCoord.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrMath.h"

#include <algorithm>
#include <cmath>

ZR_DTI_DEFINE(sVibration, cSystem, 0)

constinit sVibration* sVibration::spInstance = nullptr;

namespace {

using P = ZrProperty;

float vibrationBaseRate() {
    const sMain* m = sMain::getInstance();
    return m && m->mFps > 0 ? m->mFps : 60.0f;
}

bool isMainHalted() {
    const sMain* m = sMain::getInstance();
    return m && m->isHalted();
}

// 1 within `nearDist`, 0 from `farDist` on, linear between.
float distanceRate(float distance, float nearDist, float farDist) {
    if (distance <= nearDist) return 1.0f;
    if (distance >= farDist) return 0.0f;
    return std::clamp((farDist - distance) / (farDist - nearDist), 0.0f, 1.0f);
}

ZrObject* getVibrationValue(void* owner) { return static_cast<sVibration*>(owner)->getVibration(); }
void setVibrationValue(void* owner, ZrObject* object) {
    // Only a vibration list (or nothing) can be the default.
    if (object && !object->isKindOf(&rVibration::DTI)) return;
    static_cast<sVibration*>(owner)->setVibration(static_cast<rVibration*>(object));
}
uint32_t getPadViewportValue(void* owner, uint32_t pad) { return static_cast<sVibration*>(owner)->getPadViewportNo(pad); }
void setPadViewportValue(void* owner, uint32_t value, uint32_t pad) {
    static_cast<sVibration*>(owner)->setPadViewportNo(pad, value);
}
uint32_t padCount(void*) { return sVibration::PAD_NUM; }

} // namespace

void sVibration::Request::free() {
    if (mpResource) mpResource->release();
    static_cast<RequestValues&>(*this) = RequestValues{};
    mSourceUnit.mpUnit = nullptr;
}

sVibration::sVibration() {
    mVibPad = getDefaultPadMask();
    mVibCamera = getDefaultCameraMask();
    spInstance = this;
    reset();
}

sVibration::~sVibration() {
    reset();
    spInstance = nullptr;
}

uint64_t sVibration::getClock() {
    const sMain* m = sMain::getInstance();
    return m ? m->mTimer : 0;
}

bool sVibration::getViewportEye(uint32_t viewport, ZrVector3* out) {
    sCamera* cameras = sCamera::getInstance();
    if (!cameras || viewport >= sCamera::VIEWPORT_NUM) return false;
    // The camera system drops and replaces viewport cameras under its lock.
    cameras->lock();
    uCamera* camera = cameras->mViewport[viewport].mpCamera;
    // An ended camera is one the camera system is about to drop: it listens no more.
    const bool found = camera && camera->isAlive();
    if (found) *out = camera->mCameraPos;
    cameras->unlock();
    return found;
}

void sVibration::setVibration(rVibration* resource) {
    if (resource == mpVibration) return;
    if (resource) resource->addRef();
    if (mpVibration) mpVibration->release();
    mpVibration = resource;
}

void sVibration::getShakenView(uint32_t cameraNo, uCamera* camera, ZrMatrix44* out) {
    if (!camera || !out) return;
    // The camera's world rotation is its view rotation transposed: world axis k is column k
    // of the view, so an offset in camera axes reaches the world as x R + y U + z B.
    const ZrMatrix44 v = camera->getViewMatrix();
    const ZrVector3 r(v.m[0][0], v.m[1][0], v.m[2][0]);
    const ZrVector3 u(v.m[0][1], v.m[1][1], v.m[2][1]);
    const ZrVector3 b(v.m[0][2], v.m[1][2], v.m[2][2]);
    const CameraOutput& o = getCameraOutput(cameraNo);
    const ZrVector3 eye = camera->mCameraPos + r * o.mEyeOffset.x + u * o.mEyeOffset.y + b * o.mEyeOffset.z;
    const ZrVector3 target =
        camera->mTargetPos + r * o.mTargetOffset.x + u * o.mTargetOffset.y + b * o.mTargetOffset.z;
    *out = ZrMatrix44::lookAt(eye, target, camera->mCameraUp);
}

void sVibration::reset() {
    setVibration(nullptr);
    for (Request& r : mRequest) r.free();
    mVibrationId = 0;
    clearOutputs();
}

void sVibration::clearOutputs() {
    for (PadOutput& o : mPadOutput) o = {};
    for (CameraOutput& o : mCameraOutput) o = {};
}

uint32_t sVibration::countParts(uint8_t part) const {
    uint32_t n = 0;
    for (const Request& r : mRequest) n += (r.mParts & part) ? 1 : 0;
    return n;
}

void sVibration::setPadViewportNo(uint32_t pad, uint32_t value) {
    uint32_t& no = mPadViewportNo[pad & 3];
    if (value < 8) {
        no = value;
    } else {
        no = no != 0 ? 0 : 7;
    }
}

int32_t sVibration::startRequest(uint32_t listNo, uint32_t priority, uint32_t mask, rVibration* resource) {
    if (!resource) resource = mpVibration;
    if (!resource) return -1;
    const cVibrationList& list = resource->getList();
    if (listNo >= list.mListNum) return -1;
    const uint32_t padRef = list.getPadReference(listNo);
    const uint32_t cameraRef = list.getCameraReference(listNo);
    if (padRef == 0 && cameraRef == 0) return -1;
    for (uint32_t i = 0; i < REQUEST_NUM; ++i) {
        Request& r = mRequest[i];
        if (r.mParts != 0) continue;
        r.free();
        resource->addRef();
        r.mpResource = resource;
        r.mListNo = listNo;
        r.mPriority = priority;
        r.mId = mVibrationId;
        mVibrationId = (mVibrationId + 1) & 0x7fffffff;
        if (padRef & 0xff) {
            r.mParts |= PART_PAD;
            r.mPadMask = static_cast<uint8_t>(mask);
            r.mState |= LEFT_RUNNING | RIGHT_RUNNING;
        } else {
            r.mState |= LEFT_DONE | RIGHT_DONE;
        }
        if (cameraRef & 0xff) {
            r.mParts |= PART_CAMERA;
            r.mCameraMask = static_cast<uint8_t>(mask >> 16);
            r.mState |= SHAKE_RUNNING;
        } else {
            r.mState |= SHAKE_DONE;
        }
        std::fill(std::begin(r.mPadRate), std::end(r.mPadRate), 1.0f);
        std::fill(std::begin(r.mCameraRate), std::end(r.mCameraRate), 1.0f);
        if (r.mParts == 0) {
            // Both references name a record of kind 0: nothing would ever play.
            r.free();
            return -1;
        }
        return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t sVibration::requestFrom(uint32_t listNo, uint32_t priority, uint32_t mask, rVibration* resource,
                                uint8_t positionMode, const ZrVector3& position, cUnit* unit, int32_t joint) {
    lock();
    int32_t id = -1;
    const int32_t slot = startRequest(listNo, priority, mask, resource);
    if (slot >= 0) {
        Request& r = mRequest[slot];
        if ((positionMode & 0xf0) == SOURCE_UNIT && !(unit && unit->isAlive())) {
            // The slot was taken (and the id counted) before the unit could be looked at.
            r.free();
        } else {
            r.mPositionMode = positionMode;
            r.mSourcePos = position;
            r.mSourceUnit.mpUnit = unit;
            r.mSourceJoint = joint;
            updateAttenuation(r);
            id = static_cast<int32_t>(r.mId);
        }
    }
    unlock();
    return id;
}

int32_t sVibration::request(uint32_t listNo, uint32_t priority, uint32_t mask, rVibration* resource) {
    return requestFrom(listNo, priority, mask, resource, 0, ZrVector3(), nullptr, -1);
}

int32_t sVibration::requestAtPosition(uint32_t listNo, uint32_t priority, uint32_t mask, const ZrVector3& position,
                                      rVibration* resource) {
    return requestFrom(listNo, priority, mask, resource, LISTENER_CAMERA | SOURCE_FIXED, position, nullptr, -1);
}

int32_t sVibration::requestAtUnit(uint32_t listNo, uint32_t priority, uint32_t mask, cUnit* unit, int32_t joint,
                                  rVibration* resource) {
    return requestFrom(listNo, priority, mask, resource, LISTENER_CAMERA | SOURCE_UNIT, ZrVector3(), unit, joint);
}

void sVibration::stop(int32_t id) {
    if (id < 0) return;
    for (Request& r : mRequest) {
        if (r.mParts != 0 && r.mId == static_cast<uint32_t>(id)) r.free();
    }
}

void sVibration::stopAll() {
    for (Request& r : mRequest) r.free();
}

void sVibration::finishAll(float seconds) {
    if (!(seconds > 0.001f)) return;
    // The fade counter is 16 bits of milliseconds.
    const uint16_t duration = static_cast<uint16_t>(std::min(seconds * 1000.0f, 65535.0f));
    for (Request& r : mRequest) {
        if (r.mParts == 0 || (r.mState & 0xf000) == FINISH_FADING) continue;
        r.mState = (r.mState & ~0xf000u) | FINISH_FADING;
        r.mFadeDuration = duration;
        r.mFadeElapsed = 0;
    }
}

void sVibration::move() {
    const uint64_t clock = getClock();
    mDeltaTime = mClock == 0 ? 0 : static_cast<uint32_t>(clock - mClock);
    mClock = clock;
    mDeltaTime = static_cast<uint32_t>(static_cast<float>(mDeltaTime) * mDeltaTimeScale);

    uint32_t padPriority = 0;
    uint32_t cameraPriority = 0;
    for (Request& r : mRequest) {
        if (r.mParts == 0 || !updateRequest(r)) continue;
        if (r.mParts & PART_PAD) padPriority = std::max(padPriority, r.mPriority);
        if (r.mParts & PART_CAMERA) cameraPriority = std::max(cameraPriority, r.mPriority);
    }

    clearOutputs();
    for (const Request& r : mRequest) {
        if ((r.mParts & PART_PAD) && r.mPriority == padPriority) {
            for (uint32_t n = 0; n < PAD_NUM; ++n) {
                if (!(r.mPadMask & (1u << n))) continue;
                PadOutput& o = mPadOutput[n];
                o.mActive = 1;
                o.mLeft = std::max(o.mLeft, r.mLeft * r.mPadRate[n]);
                o.mRight = std::max(o.mRight, r.mRight * r.mPadRate[n]);
            }
        }
        if ((r.mParts & PART_CAMERA) && r.mPriority == cameraPriority) {
            for (uint32_t n = 0; n < CAMERA_NUM; ++n) {
                if (!(r.mCameraMask & (1u << n))) continue;
                CameraOutput& o = mCameraOutput[n];
                o.mActive = 1;
                o.mEyeOffset = o.mEyeOffset + r.mShake * r.mCameraRate[n];
                o.mTargetOffset = o.mTargetOffset + r.mShake * (r.mTargetFactor * r.mCameraRate[n]);
            }
        }
    }
}

bool sVibration::updateRequest(Request& r) {
    if (isMainHalted()) {
        updateAttenuation(r);
        return true;
    }
    const cVibrationList* list = &r.mpResource->getList();
    const uint32_t d = static_cast<uint32_t>(list->mBaseFps / vibrationBaseRate() * static_cast<float>(mDeltaTime));

    float factor = 1.0f;
    if ((r.mState & 0xf000) == FINISH_FADING) {
        // Counted wide, so that a long frame cannot wrap the 16-bit counter.
        const uint32_t elapsed = static_cast<uint32_t>(r.mFadeElapsed) + d;
        if (elapsed >= r.mFadeDuration) {
            r.free();
            return false;
        }
        r.mFadeElapsed = static_cast<uint16_t>(elapsed);
        factor = static_cast<float>(r.mFadeDuration - elapsed) / static_cast<float>(r.mFadeDuration);
    }

    const uint32_t padRef = list->getPadReference(r.mListNo);
    const uint32_t cameraRef = list->getCameraReference(r.mListNo);
    if ((r.mState & 0x0f) == LEFT_DONE && (r.mState & 0xf0) == RIGHT_DONE) {
        r.mParts &= ~PART_PAD;
    } else if ((padRef & 0xff) == 1) {
        cVibrationList::PadRecord record;
        updateRamps(r, list->getPadRecord(padRef, &record) ? &record : nullptr, factor);
    }
    if ((r.mState & 0xf00) == SHAKE_DONE) {
        r.mParts &= ~PART_CAMERA;
    } else if ((cameraRef & 0xff) == 1) {
        cVibrationList::CameraRecord record;
        updateShake(r, list->getCameraRecord(cameraRef, &record) ? &record : nullptr, factor);
    }

    if (r.mParts == 0) {
        r.free();
        return false;
    }
    r.mElapsed += d;
    updateAttenuation(r);
    return true;
}

void sVibration::updateRamps(Request& r, const cVibrationList::PadRecord* record, float factor) {
    const float t = static_cast<float>(r.mElapsed);
    auto ramp = [&](uint32_t shift, float start, float end, uint32_t duration, float& level) {
        if (((r.mState >> shift) & 0xf) != 1) return;
        const uint32_t done = 2u << shift;
        if (!record || duration == 0) {
            r.mState = (r.mState & ~(0xfu << shift)) | done;
        } else if (r.mElapsed < duration) {
            const float s = t / static_cast<float>(duration);
            level = factor * (start * (1.0f - s) + end * s);
        } else {
            level = end * factor;
            r.mState = (r.mState & ~(0xfu << shift)) | done;
        }
    };
    const cVibrationList::PadRecord none{};
    const cVibrationList::PadRecord& p = record ? *record : none;
    ramp(0, p.mLeftStart, p.mLeftEnd, p.mLeftDuration, r.mLeft);
    ramp(4, p.mRightStart, p.mRightEnd, p.mRightDuration, r.mRight);
}

void sVibration::updateShake(Request& r, const cVibrationList::CameraRecord* record, float factor) {
    if ((r.mState & 0xf00) != SHAKE_RUNNING) return;
    const uint32_t t = r.mElapsed;
    if (record && t < record->mDuration) {
        // A period of 0 gives no turn at all rather than a division by zero.
        float s = 0.0f;
        if (record->mPeriod != 0) {
            const double turns = static_cast<double>(t) / record->mPeriod;
            const int64_t index = std::llround(turns * ZrMath::SIN_TABLE_SIZE);
            s = ZrMath::sinTable[index & (ZrMath::SIN_TABLE_SIZE - 1)];
        }
        r.mShake = record->mAmplitude * (s * factor);
        // The last `mFadeTime` units fade the shake out (compared without wrapping when
        // the fade is longer than the shake).
        if (record->mFadeTime != 0 && static_cast<uint64_t>(t) + record->mFadeTime > record->mDuration) {
            r.mShake = r.mShake * (static_cast<float>(record->mDuration - t) / static_cast<float>(record->mFadeTime));
        }
    } else {
        r.mShake = ZrVector3();
        r.mState = (r.mState & ~0xf00u) | SHAKE_DONE;
    }
    if (record) r.mTargetFactor = record->mTargetFactor;
}

void sVibration::updateAttenuation(Request& r) {
    if ((r.mPositionMode & 0x0f) == 0) return;
    if ((r.mPositionMode & 0xf0) == SOURCE_UNIT) {
        cUnit* unit = r.mSourceUnit.mpUnit;
        if (unit && unit->isAlive()) {
            // A unit without a frame of its own has no joints: its source stays where it was.
            if (unit->isKindOf(&uCoord::DTI)) {
                const ZrMatrix44* m = static_cast<uCoord*>(unit)->getJointMatrix(r.mSourceJoint);
                if (m) r.mSourcePos = ZrVector3(m->m[3][0], m->m[3][1], m->m[3][2]);
            }
        } else {
            // An ended unit leaves a fixed source where its joint was last seen. The watch
            // is let go at once, so the unit is never reached again after its deletion.
            r.mPositionMode = static_cast<uint8_t>((r.mPositionMode & 0x0f) | SOURCE_FIXED);
            r.mSourceUnit.mpUnit = nullptr;
        }
    }
    const cVibrationList* list = &r.mpResource->getList();
    auto listener = [&](uint32_t viewport) {
        ZrVector3 eye;
        return getViewportEye(viewport, &eye) ? eye : r.mListenerPos;
    };
    if (r.mParts & PART_PAD) {
        cVibrationList::PadRecord record;
        if (list->getPadRecord(list->getPadReference(r.mListNo), &record) &&
            (record.mFlags & cVibrationList::FLAG_ATTENUATION)) {
            for (uint32_t n = 0; n < PAD_NUM; ++n) {
                if (!(r.mPadMask & (1u << n))) continue;
                const float distance = (listener(mPadViewportNo[n]) - r.mSourcePos).length();
                r.mPadRate[n] = distanceRate(distance, record.mNear, record.mFar);
            }
        }
    }
    if (r.mParts & PART_CAMERA) {
        cVibrationList::CameraRecord record;
        if (list->getCameraRecord(list->getCameraReference(r.mListNo), &record) &&
            (record.mFlags & cVibrationList::FLAG_ATTENUATION)) {
            for (uint32_t n = 0; n < CAMERA_NUM; ++n) {
                if (!(r.mCameraMask & (1u << n))) continue;
                const float distance = (listener(n) - r.mSourcePos).length();
                r.mCameraRate[n] = distanceRate(distance, record.mNear, record.mFar);
            }
        }
    }
}

void sVibration::requestFromEditor() {
    if (!mpVibration) return;
    const uint32_t mask = mVibPad | mVibCamera << 16;
    if (mVibReqType == 0) {
        (void)request(mVibListNo, mVibPriority, mask);
    } else if (mVibReqType == 1) {
        (void)requestAtPosition(mVibListNo, mVibPriority, mask, mVibPos);
    } else if (mVibReqType == 2) {
        (void)requestAtUnit(mVibListNo, mVibPriority, mask, mVibUnit.mpUnit, mVibUnitParentNo);
    }
}

void sVibration::requestEvent(void* owner) { static_cast<sVibration*>(owner)->requestFromEditor(); }
void sVibration::stopEvent(void* owner) { static_cast<sVibration*>(owner)->stopAll(); }
void sVibration::finishEvent(void* owner) {
    sVibration* self = static_cast<sVibration*>(owner);
    self->finishAll(self->mVibFinishTime);
}

void sVibration::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    constexpr uint16_t kInfo = P::ATTR_READONLY | P::ATTR_NOSTORE;
    list->addField("System Parameter", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mPadVibrationEnable", P::TYPE_BOOL, 0, this, &mPadVibrationEnable);
    list->addField("mCameraVibrationEnable", P::TYPE_BOOL, 0, this, &mCameraVibrationEnable);
    ZrProperty resource;
    list->addCopy(resource.initCustomAccessor(this, "mpVibration", "resource", P::fn(&getVibrationValue),
                                              P::fn(&setVibrationValue), P::ATTR_ACCESSOR, nullptr, nullptr));
    list->addField("mVibrationId", P::TYPE_U32, kInfo, this, &mVibrationId);
    list->addAccessor("mPadVibrationNum", P::TYPE_U32, kInfo, this,
                     +[](void* o) { return static_cast<sVibration*>(o)->getPadVibrationNum(); }, nullptr);
    list->addAccessor("mCameraVibrationNum", P::TYPE_U32, kInfo, this,
                     +[](void* o) { return static_cast<sVibration*>(o)->getCameraVibrationNum(); }, nullptr);
    list->addField("mDeltaTime", P::TYPE_U32, kInfo, this, &mDeltaTime);
    list->addField("mDeltaTimeScale", P::TYPE_F32, 0, this, &mDeltaTimeScale);
    ZrProperty viewports = P::accessor("mPadViewportNo", P::TYPE_U32, P::ATTR_ARRAY, this, &getPadViewportValue,
                                       &setPadViewportValue);
    viewports.mpCountFunction = P::fn(&padCount);
    list->addCopy(viewports);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Request Parameter", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mVibReqType", P::TYPE_U32, 0, this, &mVibReqType);
    list->addField("mVibListNo", P::TYPE_U32, 0, this, &mVibListNo);
    list->addField("mVibPriority", P::TYPE_U32, 0, this, &mVibPriority);
    list->addField("mVibPad", P::TYPE_U32, 0, this, &mVibPad);
    list->addField("mVibCamera", P::TYPE_U32, 0, this, &mVibCamera);
    list->addField("mVibPos", P::TYPE_VECTOR3, 0, this, &mVibPos);
    list->addField("mpVibUnit", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mVibUnit.mpUnit);
    list->addField("mVibUnitParentNo", P::TYPE_S32, 0, this, &mVibUnitParentNo);
    list->addField("mVibFinishTime", P::TYPE_F32, 0, this, &mVibFinishTime);
    list->addEvent("Request", this, &requestEvent);
    list->addEvent("Stop", this, &stopEvent);
    list->addEvent("Finish", this, &finishEvent);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}
