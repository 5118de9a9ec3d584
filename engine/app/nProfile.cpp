#include "engine/app/nProfile.h"

#include "engine/app/cUnit.h"
#include "engine/app/sToolBase.h"
#include "engine/app/sUnit.h"
#include "engine/app/uCoord.h"
#include "engine/core/ZrPerformance.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"

#include <cmath>
#include <cstdio>
#include <new>

ZR_DTI_DEFINE(nProfile::UnitProfileDisp3D, ZrObject, 0)
ZR_DTI_DEFINE(nProfile::SpecChecker, ZrObject, 0)
ZR_DTI_DEFINE(nProfile::SpecChecker::ProfileData, ZrObject, 0)
ZR_DTI_DEFINE(nProfile::SchedulerFpsChecker, nProfile::SpecChecker, 0)

namespace {

using P = ZrProperty;
using nProfile::UnitProfileDisp3D;

UnitProfileDisp3D* profileSelf(void* owner) { return static_cast<UnitProfileDisp3D*>(owner); }

// The threshold ranges as (start, width) pairs.
const void* profileGetNormal(void* owner, void* scratch) {
    auto* out = static_cast<float*>(scratch);
    const float warning = profileSelf(owner)->mDispUnitTime3DWarningAreaMin;
    out[0] = warning > 0 ? 0.0f : warning;
    out[1] = warning > 0 ? warning : -warning;
    return out;
}
void profileSetNormal(void* owner, const void* value) {
    const auto* v = static_cast<const float*>(value);
    profileSelf(owner)->mDispUnitTime3DWarningAreaMin = v[0] + v[1];
}
const void* profileGetWarning(void* owner, void* scratch) {
    auto* out = static_cast<float*>(scratch);
    const float w = profileSelf(owner)->mDispUnitTime3DWarningAreaMin, d = profileSelf(owner)->mDispUnitTime3DDangerAreaMin;
    out[0] = w < d ? w : d;
    out[1] = std::fabs(d - w);
    return out;
}
void profileSetWarning(void* owner, const void* value) {
    const auto* v = static_cast<const float*>(value);
    profileSelf(owner)->mDispUnitTime3DWarningAreaMin = v[0];
    profileSelf(owner)->mDispUnitTime3DDangerAreaMin = v[0] + v[1];
}
const void* profileGetDanger(void* owner, void* scratch) {
    auto* out = static_cast<float*>(scratch);
    const float d = profileSelf(owner)->mDispUnitTime3DDangerAreaMin;
    out[0] = d < 10000.0f ? d : 10000.0f;
    out[1] = std::fabs(10000.0f - d);
    return out;
}
void profileSetDanger(void* owner, const void* value) {
    profileSelf(owner)->mDispUnitTime3DDangerAreaMin = static_cast<const float*>(value)[0];
}
uint32_t profileGetDispUnit(void* owner) {
    const ZrDTI* dti = profileSelf(owner)->mDispUnitDTI.getRecord();
    return dti ? dti->getId() : 0;
}
void profileSetDispUnit(void* owner, uint32_t id) {
    ZrDTI* dti = ZrDTI::from(id);
    if (dti && dti->isKindOf(&cUnit::DTI)) profileSelf(owner)->mDispUnitDTI.setRecord(dti);
}

using nProfile::SpecChecker;
ZrObject* profileReserveGet(void* owner, uint32_t index) { return static_cast<SpecChecker*>(owner)->getReserved(index); }
void profileReserveSet(void*, ZrObject*, uint32_t) {}
uint32_t profileReserveCount(void* owner) { return static_cast<SpecChecker*>(owner)->getReserveNum(); }

} // namespace

namespace nProfile {

void SpecChecker::ProfileData::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mPeformanceCounterCPU", P::TYPE_S64, 0, this, &mPeformanceCounterCPU);
    list->addField("mPeformanceCounterGPU", P::TYPE_S64, 0, this, &mPeformanceCounterGPU);
    list->addField("mFrameCounter", P::TYPE_U32, 0, this, &mFrameCounter);
}

SpecChecker::SpecChecker() { mOverBufferProfileArray.mAutoDelete = true; }

SpecChecker::~SpecChecker() { (void)reserve(0); }

bool SpecChecker::reserve(uint32_t count) {
    delete[] mpReserve;
    mpReserve = nullptr;
    mReserveNum = 0;
    if (count == 0) return true;
    mpReserve = new (std::nothrow) ProfileData[count];
    if (!mpReserve) return false;
    mReserveNum = count;
    return true;
}

void SpecChecker::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    list->addField("ReserveProfileBufferArrayGroup", P::TYPE_GROUP, kHeader, this, nullptr);
    ZrProperty reserved = ZrProperty::accessor("ReserveProfileBufferArray", P::TYPE_CLASS,
                                               P::ATTR_READONLY | P::ATTR_NOSTORE | P::ATTR_ARRAY, this,
                                               &profileReserveGet, &profileReserveSet);
    reserved.mpCountFunction = ZrProperty::fn(&profileReserveCount);
    list->addCopy(reserved);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("OverBufferProfileArrayGroup", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mOverBufferProfileArray", P::TYPE_CLASS, P::ATTR_NOSTORE, this, &mOverBufferProfileArray);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mNowUseFrameIndex", P::TYPE_U32, P::ATTR_NOSTORE, this, &mNowUseFrameIndex);
    list->addField("mFlgAutoFrameChange", P::TYPE_BOOL, 0, this, &mFlgAutoFrameChange);
    list->addField("mBeforePeformanceCount", P::TYPE_S64, P::ATTR_NOSTORE, this, &mBeforePeformanceCount);
    list->addField("mAutoFrameChangeWaitSecond", P::TYPE_F32, 0, this, &mAutoFrameChangeWaitSecond);
    list->addField("mFlgAnalyzing", P::TYPE_BOOL, 0, this, &mFlgAnalyzing);
    list->addField("mAnalyzeStartPeformanceCountCPU", P::TYPE_S64, 0, this, &mAnalyzeStartPeformanceCountCPU);
}

SchedulerFpsChecker::SchedulerFpsChecker() {
    if (const sRender* render = sRender::getInstance()) {
        mTextX = render->mScreenSize.mWidth / 2;
        mTextY = render->mScreenSize.mHeight - 36;
    }
}

void SchedulerFpsChecker::createProperty(ZrPropertyList* list) {
    SpecChecker::createProperty(list);
    list->addField("mPhase", P::TYPE_U32, P::ATTR_READONLY, this, &mPhase);
    list->addField("mIntervalSecond", P::TYPE_F32, 0, this, &mIntervalSecond);
    list->addField("mpSpecCheckUnit", P::TYPE_CLASSREF, P::ATTR_NOSTORE, this, &mpSpecCheckUnit);
}

UnitProfileDisp3D::UnitProfileDisp3D() { mDispUnitDTI.setRecord(&uCoord::DTI); }

void UnitProfileDisp3D::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    constexpr uint16_t kSelect = P::ATTR_SELECT | P::ATTR_SELECT_ALWAYS;
    list->addField("DispUnitTime3D", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addField("Mode[UnitTime3D]", P::TYPE_U32, kSelect, this, &mMode);
    list->addField("BigFont[UnitTime3D]", P::TYPE_BOOL, kSelect, this, &mBigFont);
    list->addField("DispLowerLimit(ms)", P::TYPE_F32, kSelect, this, &mLowerLimit);
    list->addField("UseDTIName", P::TYPE_BOOL, kSelect, this, &mUseDtiName);
    list->addField("FontSize[UnitTime3D]", P::TYPE_SIZE, kSelect, this, &mFontSize);
    list->addAccessor("Normal(ms)", P::TYPE_RANGEF, P::ATTR_NOSTORE, this, &profileGetNormal, &profileSetNormal);
    list->addAccessor("Warning(ms)", P::TYPE_RANGEF, P::ATTR_NOSTORE, this, &profileGetWarning, &profileSetWarning);
    list->addAccessor("Danger(ms)", P::TYPE_RANGEF, P::ATTR_NOSTORE, this, &profileGetDanger, &profileSetDanger);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addAccessor("DispUnit", P::TYPE_U32, P::ATTR_NOSTORE, this, &profileGetDispUnit, &profileSetDispUnit);
    list->addField("UnitProfileDisp3DSystemParam", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mDispUnitDTI", P::TYPE_CLASS, kSelect | P::ATTR_HEADER, this, &mDispUnitDTI);
    list->addField("ColorSetting[UnitTime3D]", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mDispUnitTime3DNormalColor", P::TYPE_COLOR, kSelect, this, &mDispUnitTime3DNormalColor);
    list->addField("mDispUnitTime3DWarningColor", P::TYPE_COLOR, kSelect, this, &mDispUnitTime3DWarningColor);
    list->addField("mDispUnitTime3DDangerColor", P::TYPE_COLOR, kSelect, this, &mDispUnitTime3DDangerColor);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("SystemData", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mDispUnitTime3DWarningAreaMin", P::TYPE_F32, kSelect, this, &mDispUnitTime3DWarningAreaMin);
    list->addField("mDispUnitTime3DDangerAreaMin", P::TYPE_F32, kSelect, this, &mDispUnitTime3DDangerAreaMin);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

bool UnitProfileDisp3D::selectColor(float ms, uint32_t* color) const {
    if (mMode != 4 && mLowerLimit > ms) return false;
    const float warning = mDispUnitTime3DWarningAreaMin, danger = mDispUnitTime3DDangerAreaMin;
    switch (mMode) {
    case 1:
        if (ms < danger) return false;
        *color = mDispUnitTime3DDangerColor;
        return true;
    case 2:
        if (ms < warning) return false;
        *color = ms < danger ? mDispUnitTime3DWarningColor : mDispUnitTime3DDangerColor;
        return true;
    case 3:
    case 4:
        *color = ms < warning ? mDispUnitTime3DNormalColor
                              : (ms < danger ? mDispUnitTime3DWarningColor : mDispUnitTime3DDangerColor);
        return true;
    default:
        return false;
    }
}

void UnitProfileDisp3D::formatLabel(char* out, size_t size, const char* name, float ms, const bool (&switches)[4]) {
    if (switches[0] && switches[1] && switches[2] && switches[3]) {
        std::snprintf(out, size, "%s %2.2fms", name, double(ms));
        return;
    }
    char letters[5] = {};
    int n = 0;
    static const char kLetters[4] = {'m', 's', 'a', 'd'};
    for (int i = 0; i < 4; ++i)
        if (switches[i]) letters[n++] = kLetters[i];
    std::snprintf(out, size, "%s %2.2fms[%s]", name, double(ms), letters);
}

void UnitProfileDisp3D::draw(uint32_t kind, cDraw* context) {
    if (mMode == 0) return;
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    for (uint32_t line = 0; line < units->getLineNum(); ++line) drawLine(line, kind, context);
}

void UnitProfileDisp3D::drawLine(uint32_t line, uint32_t kind, cDraw* context) {
    const ZrDTI* dispClass = mDispUnitDTI.getRecord();
    if (mMode == 0 || !dispClass || kind == 0) return;
    if (kind == 1) {
        sPrimitive* primitive = sPrimitive::getInstance();
        if (!context || !primitive || !primitive->getCPrim2D(context, 2, 0)) return;
    }
    sUnit* units = sUnit::getInstance();
    if (!units || line >= units->getLineNum()) return;
    // Switches in label order: Move, Sync, MoveAfter, Draw.
    const bool on[4] = {units->isProfile(0), units->isProfile(2), units->isProfile(1), units->isProfile(3)};
    if (!on[0] && !on[1] && !on[2] && !on[3]) return;
    const int32_t fw = mBigFont ? mFontSize.w * 2 : mFontSize.w;
    const int32_t fh = mBigFont ? mFontSize.h * 2 : mFontSize.h;

    // Only points more than one unit in front of the eye count as visible.
    bool facing = false;
    ZrVector3 eye, dir;
    if (context) {
        const float* e = context->getCameraPos();
        const float* d = context->getCameraDir();
        if (e && d) {
            eye = ZrVector3(e[0], e[1], e[2]);
            dir = ZrVector3(d[0], d[1], d[2]);
            const float tiny = 1.1920929e-7f;
            facing = std::fabs(dir.x) > tiny || std::fabs(dir.y) > tiny || std::fabs(dir.z) > tiny;
        }
    }
    const double frequency = double(ZrPerformance::getFrequency());
    for (cUnit* u = units->getLine(line).mpHead; u; u = u->mpNext) {
        if (!u->isKindOf(&uCoord::DTI) || !u->isKindOf(dispClass)) continue;
        const uint32_t state = u->getState();
        const bool movable = state == 2 && (u->mBeFlag & 0x400) && units->checkMoveGroup(u);
        const bool drawable = state == 2 && (u->mBeFlag & 0x800) && (u->mBeFlag & 0x4000) && units->checkDrawGroup(u);
        uint64_t ticks = 0;
        if (movable) {
            if (on[0]) ticks += u->getMoveTicks();
            if (on[1]) ticks += u->getSyncTicks();
            if (on[2]) ticks += u->getMoveAfterTicks();
        }
        if (drawable && on[3]) ticks += u->getDrawTicksMax();
        if (ticks == 0 || frequency <= 0) continue;
        const float ms = float(double(ticks) * 1000000000.0 / frequency * 0.000001);
        uint32_t color = 0;
        if (!selectColor(ms, &color)) continue;
        const char* name = mUseDtiName ? u->getDTI()->getName() : u->getTypeName();
        const auto* coord = static_cast<uCoord*>(u);
        ZrVector3 pos = coord->mPos;
        if (pos.x == 0 && pos.y == 0 && pos.z == 0) pos = coord->getWorldPos();
        if (facing) {
            const float plane = dir.x * (eye.x + dir.x) + dir.y * (eye.y + dir.y) + dir.z * (eye.z + dir.z);
            if (dir.x * pos.x + dir.y * pos.y + dir.z * pos.z - plane <= 0) continue;
        }
        char text[512];
        formatLabel(text, sizeof(text), name ? name : "", ms, on);
        if (kind != 1) continue;
        sToolBase* tool = sToolBase::getInstance();
        ZrVector3 screen;
        if (tool && tool->worldToScreen(&screen, pos, context))
            tool->drawText(context, int32_t(screen.x), int32_t(screen.y), text, color, fw, fh);
    }
}

} // namespace nProfile
