#include "game/data/rRoomDefault.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrSerializer.h"

#include <cfloat>
#include <cmath>
#include <utility>

ZR_DTI_DEFINE(cRoomDefaultPlayer, ZrObject, 0)
ZR_DTI_DEFINE(cRoomDefaultData, ZrObject, 0)
ZR_DTI_DEFINE(rRoomDefault, cResource, 0)

namespace {

using P = ZrProperty;
// Editor structure: page and group headers are not stored.
constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
constexpr uint16_t kEnd = P::ATTR_NOSTORE;

void roomDefaultMark(ZrPropertyList* list, const char* name, uint16_t type, uint16_t attr, void* owner) {
    list->addField(name, type, attr, owner, nullptr);
}

cRoomDefaultData* roomDefaultData(void* owner) { return static_cast<cRoomDefaultData*>(owner); }

const void* roomDefaultGetForceVec(void* o, void*) { return &roomDefaultData(o)->getForceVec(); }
void roomDefaultSetForceVec(void* o, const void* v) { roomDefaultData(o)->setForceVec(*static_cast<const ZrVector3*>(v)); }
const void* roomDefaultGetForceDir(void* o, void*) { return &roomDefaultData(o)->getForceDir(); }
void roomDefaultSetForceDir(void* o, const void* v) { roomDefaultData(o)->setForceDir(*static_cast<const ZrVector3*>(v)); }
float roomDefaultGetForcePower(void* o) { return roomDefaultData(o)->getForcePower(); }
void roomDefaultSetForcePower(void* o, float p) { roomDefaultData(o)->setForcePower(p); }

void roomDefaultRelease(cResource*& r) {
    if (r) r->release();
    r = nullptr;
}

} // namespace

// --- the player's part -----------------------------------------------------------------

void cRoomDefaultPlayer::createProperty(ZrPropertyList* list) {
    roomDefaultMark(list, "Room Default Player", P::TYPE_PAGEBEGIN, kHeader, this);
    roomDefaultMark(list, "Shadow Group_0", P::TYPE_GROUP, kHeader, this);
    list->addField("mShadowCastOff", P::TYPE_BOOL, 0, this, &mShadowCastOff);
    list->addField("mShadowRecvOff", P::TYPE_BOOL, 0, this, &mShadowRecvOff);
    roomDefaultMark(list, "", P::TYPE_GROUPEND, kEnd, this);
    roomDefaultMark(list, "Shadow Group_1", P::TYPE_GROUP, kHeader, this);
    list->addField("mShadowCastOff1", P::TYPE_BOOL, 0, this, &mShadowCastOff1);
    list->addField("mShadowRecvOff1", P::TYPE_BOOL, 0, this, &mShadowRecvOff1);
    roomDefaultMark(list, "", P::TYPE_GROUPEND, kEnd, this);
    list->addField("mSetLight", P::TYPE_BOOL, 0, this, &mSetLight);
    list->addField("mLightMapScale", P::TYPE_VECTOR3, 0, this, &mLightMapScale);
    roomDefaultMark(list, "", P::TYPE_PAGEEND, kEnd, this);
}

bool cRoomDefaultPlayer::reset() {
    mShadowCastOff = false;
    mShadowRecvOff = false;
    mShadowCastOff1 = true;
    mShadowRecvOff1 = true;
    mSetLight = false;
    mLightMapScale = ZrVector3(1.0f, 1.0f, 1.0f);
    return false;
}

// --- the room's record ------------------------------------------------------------------

cRoomDefaultData::~cRoomDefaultData() {
    roomDefaultRelease(mpDefaultEnvMap);
    roomDefaultRelease(mpDefaultEnvMap2);
    roomDefaultRelease(mpDefaultEnvMap3);
}

void cRoomDefaultData::createProperty(ZrPropertyList* list) {
    roomDefaultMark(list, "Start Position", P::TYPE_PAGEBEGIN, kHeader, this);
    list->addField("mPlPos", P::TYPE_VECTOR3, 0, this, &mPlPos);
    list->addField("mPlAngY", P::TYPE_F32, 0, this, &mPlAngY);
    list->addField("mCmrAngY", P::TYPE_F32, 0, this, &mCmrAngY);
    roomDefaultMark(list, "", P::TYPE_PAGEEND, kEnd, this);
    list->addField("mPlSetting", P::TYPE_CLASS, 0, this, &mPlSetting);
    roomDefaultMark(list, "Room Default Enemy", P::TYPE_PAGEBEGIN, kEnd, this);
    roomDefaultMark(list, "Shadow Group_0", P::TYPE_GROUP, kHeader, this);
    list->addField("mEnemyShadowCastOff", P::TYPE_BOOL, 0, this, &mEnemyShadowCastOff);
    list->addField("mEnemyShadowRecvOff", P::TYPE_BOOL, 0, this, &mEnemyShadowRecvOff);
    roomDefaultMark(list, "", P::TYPE_GROUPEND, kEnd, this);
    roomDefaultMark(list, "Shadow Group_1", P::TYPE_GROUP, kHeader, this);
    list->addField("mEnemyShadowCastOff1", P::TYPE_BOOL, 0, this, &mEnemyShadowCastOff1);
    list->addField("mEnemyShadowRecvOff1", P::TYPE_BOOL, 0, this, &mEnemyShadowRecvOff1);
    roomDefaultMark(list, "", P::TYPE_GROUPEND, kEnd, this);
    roomDefaultMark(list, "", P::TYPE_PAGEEND, kEnd, this);
    roomDefaultMark(list, "Force Parameter", P::TYPE_PAGEBEGIN, kEnd, this);
    list->addAccessor("mForceVec", P::TYPE_VECTOR3, 0, this, &roomDefaultGetForceVec, &roomDefaultSetForceVec);
    list->addAccessor("mForceDir", P::TYPE_VECTOR3, 0, this, &roomDefaultGetForceDir, &roomDefaultSetForceDir);
    list->addAccessor("mForcePower", P::TYPE_F32, 0, this, &roomDefaultGetForcePower, &roomDefaultSetForcePower);
    roomDefaultMark(list, "", P::TYPE_PAGEEND, kEnd, this);
    struct Scale {
        const char* mPage;
        const char* mPtcl;
        ZrVector4* mpPtcl;
        const char* mPtclIntensity;
        float* mpPtclIntensity;
        const char* mLight;
        ZrVector4* mpLight;
        const char* mLightIntensity;
        float* mpLightIntensity;
    };
    const Scale scales[3] = {
        {"Effect Color Scale", "mPtclColorScale", &mPtclColorScale, "mPtclIntensityScale", &mPtclIntensityScale,
         "mLightColorScale", &mLightColorScale, "mLightIntensityScale", &mLightIntensityScale},
        {"Effect Color Scale 2", "mPtclColorScale2", &mPtclColorScale2, "mPtclIntensityScale2", &mPtclIntensityScale2,
         "mLightColorScale2", &mLightColorScale2, "mLightIntensityScale2", &mLightIntensityScale2},
        {"Effect Color Scale 3", "mPtclColorScale3", &mPtclColorScale3, "mPtclIntensityScale3", &mPtclIntensityScale3,
         "mLightColorScale3", &mLightColorScale3, "mLightIntensityScale3", &mLightIntensityScale3},
    };
    for (uint32_t i = 0; i < 3; ++i) {
        const Scale& s = scales[i];
        roomDefaultMark(list, s.mPage, P::TYPE_PAGEBEGIN, kEnd, this);
        list->addField(s.mPtcl, P::TYPE_VECTOR4, 0, this, s.mpPtcl);
        list->addField(s.mPtclIntensity, P::TYPE_F32, 0, this, s.mpPtclIntensity);
        list->addField(s.mLight, P::TYPE_VECTOR4, 0, this, s.mpLight);
        list->addField(s.mLightIntensity, P::TYPE_F32, 0, this, s.mpLightIntensity);
        // The orbs' scale sits in the first page.
        if (i == 0) list->addField("mOrbColorScale", P::TYPE_VECTOR4, 0, this, &mOrbColorScale);
        roomDefaultMark(list, "", P::TYPE_PAGEEND, kEnd, this);
    }
    roomDefaultMark(list, "HDRMapping", P::TYPE_PAGEBEGIN, kEnd, this);
    list->addField("mLDR2Curve", P::TYPE_F32, 0, this, &mLDR2Curve);
    list->addField("mLDR2Range", P::TYPE_F32, 0, this, &mLDR2Range);
    roomDefaultMark(list, "", P::TYPE_PAGEEND, kEnd, this);
    roomDefaultMark(list, "Default Environment Mapping", P::TYPE_PAGEBEGIN, kHeader, this);
    for (auto [name, slot] : {std::pair<const char*, cResource**>{"mpDefaultEnvMap", &mpDefaultEnvMap},
                              {"mpDefaultEnvMap2", &mpDefaultEnvMap2},
                              {"mpDefaultEnvMap3", &mpDefaultEnvMap3}}) {
        ZrProperty map;
        list->addCopy(map.initCustom(this, name, "resource", slot, 0, 0));
    }
    roomDefaultMark(list, "", P::TYPE_PAGEEND, kEnd, this);
}

void cRoomDefaultData::reset() {
    mPlPos = ZrVector3();
    mPlAngY = 0.0f;
    mCmrAngY = 0.0f;
    mEnemyShadowCastOff = false;
    mEnemyShadowRecvOff = false;
    mEnemyShadowCastOff1 = true;
    mEnemyShadowRecvOff1 = true;
    mForceVec = ZrVector3();
    mForceDir = ZrVector3();
    mForcePower = 0.0f;
    const ZrVector4 one(1.0f, 1.0f, 1.0f, 1.0f);
    mPtclColorScale = mLightColorScale = mPtclColorScale2 = mLightColorScale2 = one;
    mPtclColorScale3 = mLightColorScale3 = mOrbColorScale = one;
    mPtclIntensityScale = mLightIntensityScale = mPtclIntensityScale2 = mLightIntensityScale2 = 1.0f;
    mPtclIntensityScale3 = mLightIntensityScale3 = 1.0f;
    mLDR2Curve = 0.01f;
    mLDR2Range = 2.0f;
    roomDefaultRelease(mpDefaultEnvMap);
    roomDefaultRelease(mpDefaultEnvMap2);
    roomDefaultRelease(mpDefaultEnvMap3);
}

void cRoomDefaultData::setForceVec(const ZrVector3& v) {
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        mForceVec = ZrVector3();
        mForcePower = 0.0f;
        return;
    }
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    mForceVec = ZrVector3(v.x, v.y, v.z);
    mForcePower = length;
    // A length too short to divide by keeps the vector itself as the direction.
    mForceDir = length < FLT_EPSILON ? mForceVec : ZrVector3(v.x / length, v.y / length, v.z / length);
}

void cRoomDefaultData::setForceDir(const ZrVector3& d) {
    mForceDir = ZrVector3(d.x, d.y, d.z);
    mForceVec = ZrVector3(d.x * mForcePower, d.y * mForcePower, d.z * mForcePower);
}

void cRoomDefaultData::setForcePower(float p) {
    mForceVec = ZrVector3(mForceDir.x * p, mForceDir.y * p, mForceDir.z * p);
    mForcePower = p;
}

// --- the resource -----------------------------------------------------------------------

rRoomDefault::rRoomDefault() { mAttr = ATTR_NATIVE; }

rRoomDefault::~rRoomDefault() = default;

void rRoomDefault::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    list->addField("mData", P::TYPE_CLASS, 0, this, &mData);
}

bool rRoomDefault::load(ZrStream* stream) {
    ZrSerializer serializer;
    serializer.setObjectMax(65536);
    if (serializer.loadBinary(stream, DATA_VERSION, this) == this) return true;
    ZrLog::print("rRoomDefault: %s is not a room default file\n", getPath());
    return false;
}

bool rRoomDefault::save(ZrStream*) { return false; }

void rRoomDefault::clear() { mData.reset(); }

bool rRoomDefault::write(ZrStream* stream) {
    ZrSerializer serializer;
    serializer.setObjectMax(65536);
    return serializer.saveBinary(stream, DATA_VERSION, this, 0, nullptr);
}
