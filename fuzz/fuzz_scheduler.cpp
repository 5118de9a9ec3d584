// The schedule reader on arbitrary bytes: no crash or overrun; a schedule that
// loads has every key array, value array and text inside its image, and plays
// through a player for some frames without touching anything outside it.
//
// The input's signature is replaced by the unit system's line-name checksum so
// that the fuzzer reaches the tracks, and the classes of its unit tracks by a
// unit of this file whose property list holds only plain members: what the
// player writes into other classes' members is theirs to check, not the reader's.
#include "engine/app/rScheduler.h"
#include "engine/app/sUnit.h"
#include "engine/app/uScheduler.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <vector>

namespace {

class cFuzzPart : public ZrObject {
    ZR_DTI_DECLARE(cFuzzPart)
    void createProperty(ZrPropertyList* list) override {
        list->addField("mValue", ZrProperty::TYPE_F32, 0, this, &mValue);
        list->addField("mpPart", ZrProperty::TYPE_CLASSREF, 0, this, &mpPart);
    }
    float mValue = 0;
    ZrObject* mpPart = nullptr;
};

/// A unit with one member of each kind the value tracks write, and none of the base's.
class cFuzzTarget : public cUnit {
    ZR_DTI_DECLARE(cFuzzTarget)
    void createProperty(ZrPropertyList* list) override {
        using P = ZrProperty;
        list->addField("mS32", P::TYPE_S32, 0, this, &mS32);
        list->addField("mS64", P::TYPE_S64, 0, this, &mS64);
        list->addField("mVec", P::TYPE_VECTOR4, 0, this, &mVec);
        list->addField("mF32", P::TYPE_F32, 0, this, &mF32);
        list->addField("mF64", P::TYPE_F64, 0, this, &mF64);
        list->addField("mBool", P::TYPE_BOOL, 0, this, &mBool);
        list->addField("mText", P::TYPE_STRING, 0, this, &mText);
        list->addField("mMatrix", P::TYPE_MATRIX44, 0, this, &mMatrix);
        list->addField("mArray", P::TYPE_F32, P::ATTR_ARRAY, this, mArray, 3);
        list->addField("mpPart", P::TYPE_CLASSREF, 0, this, &mpPart);
        P res;
        list->addCopy(res.initCustom(this, "mpRes", "resource", &mpRes, 0, 0));
        list->addEvent("Hit", this, [](void* owner) { ++static_cast<cFuzzTarget*>(owner)->mHits; });
    }
    int32_t mS32 = 0;
    int64_t mS64 = 0;
    ZrVector4 mVec;
    float mF32 = 0;
    double mF64 = 0;
    bool mBool = false;
    ZrString mText;
    ZrMatrix44 mMatrix;
    float mArray[3] = {};
    cFuzzPart mPart;
    ZrObject* mpPart = &mPart;
    ZrObject* mpRes = nullptr;
    uint32_t mHits = 0;
};

sUnit* gUnits = nullptr;

bool inside(const rScheduler& r, const void* p, uint64_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= r.getImage() && uint64_t(b - r.getImage()) + size <= r.getImageSize();
}

} // namespace

ZR_DTI_DEFINE(cFuzzPart, ZrObject, 0)
ZR_DTI_DEFINE(cFuzzTarget, cUnit, 0)

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    gUnits = new sUnit(8, 16);
    gUnits->move(); // names the lines
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 12) {
        const uint32_t checksum = gUnits->getLineNameChecksum();
        std::memcpy(bytes.data() + 8, &checksum, 4);
    }
    if (size >= 8) {
        const uint32_t n = bytes[6] | (bytes[7] << 8);
        const uint32_t id = cFuzzTarget::DTI.getId();
        for (uint64_t i = 0; i < n && 24 + 32 * (i + 1) <= size; ++i) {
            uint8_t* d = bytes.data() + 24 + 32 * i;
            if (d[0] == rScheduler::KIND_UNIT) std::memcpy(d + 12, &id, 4);
        }
    }
    rScheduler schedule;
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    if (!schedule.load(&stream)) {
        ZR_FUZZ_CHECK(!schedule.hasImage() && schedule.getTrackCount() == 0);
        return 0;
    }
    for (uint32_t i = 0; i < schedule.getTrackCount(); ++i) {
        const rScheduler::Track* t = schedule.getTrack(i);
        if (t->mpName) ZR_FUZZ_CHECK(inside(schedule, t->mpName, std::strlen(t->mpName) + 1));
        if (t->mKeyNum == 0) continue;
        ZR_FUZZ_CHECK(inside(schedule, t->mpKeys, uint64_t(t->mKeyNum) * 4));
        if (t->mpValues)
            ZR_FUZZ_CHECK(inside(schedule, t->mpValues, uint64_t(t->mKeyNum) * rScheduler::Track::getValueSize(t->mKind)));
        if (t->mKind == rScheduler::KIND_STRING && t->mppRefs) {
            for (uint32_t k = 0; k < t->mKeyNum; ++k) {
                const char* text = static_cast<const char*>(t->mppRefs[k]);
                if (text) ZR_FUZZ_CHECK(inside(schedule, text, std::strlen(text) + 1));
            }
        }
    }

    // Play it: forwards with a fractional speed through the end, then backwards.
    uScheduler* player = new uScheduler;
    gUnits->addUnit(0, player, 0);
    player->setResource(&schedule);
    player->setPause(false);
    player->mSpeed = 7.25f;
    for (int i = 0; i < 24; ++i) player->move();
    player->mSpeed = -3.5f;
    player->mLoop = false;
    for (int i = 0; i < 8; ++i) player->move();
    player->setMarkerNo(player->getMarkerNo() + 1);
    player->setMarkerFrame(3.5f);
    player->move();
    gUnits->removeUnit(player);
    delete player;
    gUnits->clear();
    return 0;
}
