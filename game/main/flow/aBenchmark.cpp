// The benchmark mission and its four rooms: the scenes' demo table, the scripts
// and name tables of the rooms (constant data), the equipped save and its undoing.

#include "game/main/flow/aBenchmark.h"

#include "engine/app/sMain.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "game/main/save/sSave.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sKaldoResource.h"
#include "game/main/services/sKaldoSound.h"

#include <algorithm>
#include <iterator>

ZR_DTI_DEFINE(aBenchmark, aMission, 0)
ZR_DTI_DEFINE(aBmRoom009, aRoom009, 0)
ZR_DTI_DEFINE(aBmRoom012, aRoom012, 0)
ZR_DTI_DEFINE(aBmRoom306, aRoom306, 0)
ZR_DTI_DEFINE(aBmRoom700, aRoom700, 0)

const char* const aBenchmark::kBmArcPath[BM_ARC_NUM] = {
    "rom\\player\\costume\\plmod_pl000",
    "rom\\player\\uPlayerSolen",
    "rom\\player\\costume\\plmod_pl006",
    "rom\\player\\uPlayerRavik",
};

namespace {

struct cBenchmarkDemo {
    const char* mArchive;
    const char* mScene;
};
const cBenchmarkDemo kBenchmarkDemo[aBenchmark::DEMO_NUM] = {
    {"rom\\demo\\scene0_r012", "demo\\scene\\benchmark\\scene0_r012\\scene00"},
    {"rom\\demo\\scene1_r306", "demo\\scene\\benchmark\\scene1_r306\\scene01"},
    {"rom\\demo\\scene2_r009", "demo\\scene\\benchmark\\scene2_r009\\scene02"},
    {"rom\\demo\\scene3_r700", "demo\\scene\\benchmark\\scene3_r700\\scene03"},
};

const uint8_t kBenchmarkRoomScript[] = {0xFF};

const uint8_t kBenchmarkMissionScript[] = {
    0xF1, 0x04, 0x3F, 0x27, 0x01, 0x00, 0x27, 0x01, 0x01, 0x27, 0x01, 0x02, 0xF8,
    0xF1, 0x03, 0x1F, 0x6F, 0x00, 0x02, 0x00, 0x00, 0xF8,
    0xF0, 0x2E, 0x6C, 0x1B, 0x02, 0x01, 0x00, 0xF8,
    0xF0, 0x04, 0x00, 0x6F, 0x01, 0xF8,
    0xFF,
};

// Each room: enemy set 0x4F, then its scene queued (demo n, flag 1).
const uint8_t kBmLoad012[] = {0x51, 0x4F, 0x11, 0x00, 0x01, 0xFF};
const uint8_t kBmLoad306[] = {0x51, 0x4F, 0x11, 0x01, 0x01, 0xFF};
const uint8_t kBmLoad009[] = {0x51, 0x4F, 0x11, 0x02, 0x01, 0xFF};
const uint8_t kBmLoad700[] = {0x51, 0x4F, 0x11, 0x03, 0x01, 0xFF};

const uint8_t kBmEvent012[] = {
    0xF1, 0x03, 0x1F, 0x2D, 0x06, 0x01, 0x04, 0x4F, 0x45, 0x01, 0x30, 0x06, 0x16, 0x80, 0xF8,
    0xF0, 0x03, 0x1F, 0xF3, 0x03, 0x1E, 0x47, 0x01, 0x6B, 0x00, 0x6A, 0x01, 0x0F, 0x02, 0x05, 0x00, 0x01,
    0x0C, 0x01, 0x00, 0x0D, 0x12, 0x00, 0x01, 0x12, 0x01, 0x01, 0x09, 0x00, 0x02, 0x68, 0x6B, 0x00, 0xF8,
    0xF0, 0x2E, 0x08, 0x07, 0x69, 0x00, 0x07, 0x45, 0x01, 0x0F, 0x01, 0x10, 0x00, 0x00, 0x32, 0x01, 0x00, 0xF8,
    0xFF,
};

const uint8_t kBmEvent306[] = {
    0xF1, 0x03, 0x1F, 0x09, 0x01, 0x10, 0x25, 0x11, 0x25, 0x14, 0xF8,
    0xF0, 0x03, 0x1F, 0xF3, 0x03, 0x1E, 0x12, 0x18, 0x00, 0x20, 0x00, 0x02, 0x20, 0x00, 0x05, 0x20, 0x00, 0x08,
    0x20, 0x00, 0x01, 0x20, 0x00, 0x04, 0x20, 0x00, 0x07, 0xF8,
    0xF1, 0x03, 0x1F, 0x2D, 0x06, 0x01, 0x04, 0x4F, 0x45, 0x01, 0x30, 0x05, 0x16, 0x00, 0xF8,
    0xF0, 0x03, 0x1F, 0xF3, 0x03, 0x1E, 0x47, 0x01, 0x6B, 0x00, 0x6A, 0x01, 0x0F, 0x02, 0x05, 0x01, 0x01,
    0x0C, 0x01, 0x00, 0x0D, 0x12, 0x15, 0x01, 0x09, 0x00, 0x00, 0x68, 0x6B, 0x00, 0xF8,
    0xF1, 0x03, 0x00, 0xF0, 0x2E, 0x46, 0x05, 0x6B, 0x01, 0x16, 0x01, 0x01, 0x01, 0x00, 0xF8, 0xF8,
    0xF0, 0x03, 0x00, 0xF0, 0x2E, 0x08, 0x07, 0x69, 0x01, 0x07, 0x45, 0x01, 0x0F, 0x01, 0x10, 0x00,
    0x00, 0x09, 0x00, 0x00, 0xF8, 0xF8,
    0xFF,
};

const uint8_t kBmEvent009[] = {
    0xF1, 0x03, 0x1F, 0x09, 0x01, 0x07, 0x57, 0xF8,
    0xF0, 0x03, 0x1F, 0xF3, 0x03, 0x1E, 0x12, 0x01, 0x00, 0x12, 0x02, 0x00, 0x12, 0x04, 0x00, 0x12, 0x05, 0x00,
    0x12, 0x09, 0x00, 0x12, 0x0A, 0x00, 0x12, 0x0B, 0x00, 0x12, 0x0C, 0x00, 0x12, 0x11, 0x00, 0x3B, 0x11, 0x00,
    0x12, 0x12, 0x00, 0x3B, 0x12, 0x00, 0x12, 0x13, 0x00, 0xF8,
    0xF1, 0x03, 0x1F, 0x2D, 0x06, 0x01, 0x04, 0x4F, 0x45, 0x01, 0x30, 0x06, 0x16, 0x03, 0xF8,
    0xF0, 0x03, 0x1F, 0xF3, 0x03, 0x1E, 0x47, 0x01, 0x6A, 0x01, 0x0F, 0x02, 0x05, 0x02, 0x01,
    0x0C, 0x01, 0x00, 0x0D, 0x09, 0x00, 0x00, 0x12, 0x06, 0x01, 0x68, 0xF8,
    0xF1, 0x03, 0x00, 0xF0, 0x2E, 0xDC, 0x05, 0x69, 0x02, 0x01, 0x01, 0x00, 0xF8, 0xF8,
    0xF0, 0x03, 0x00, 0xF3, 0x03, 0x01, 0xF0, 0x2E, 0x08, 0x07, 0x6C, 0x00, 0x00, 0x01, 0x01, 0x01, 0xF8, 0xF8,
    0xF0, 0x03, 0x01, 0xF0, 0x29, 0xB0, 0xAD, 0x01, 0x00, 0x6C, 0xC8, 0x19, 0x07, 0x45, 0x01, 0x0F, 0x01,
    0x10, 0x00, 0x00, 0xBC, 0x02, 0x00, 0xF8, 0xF8,
    0xFF,
};

const uint8_t kBmEvent700[] = {
    0xF1, 0x03, 0x1F, 0x2D, 0x06, 0x01, 0x04, 0x4F, 0x45, 0x01, 0x30, 0x05, 0x16, 0x00, 0xF8,
    0xF0, 0x03, 0x1F, 0xF3, 0x03, 0x1E, 0x47, 0x01, 0x6A, 0x01, 0x0F, 0x02, 0x05, 0x03, 0x01,
    0x0C, 0x01, 0x00, 0x0D, 0x68, 0xF8,
    0xF0, 0x2E, 0x08, 0x07, 0x69, 0x03, 0x07, 0x45, 0x01, 0x0F, 0x01, 0x10, 0x00,
    0xF0, 0x2D, 0x00, 0x0C, 0x00, 0x00, 0xF7, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xF8,
    0xFF,
};

const char* const kBmNames009[] = {
    "scr\\st009\\data\\ev009_00", "st009-md01", "st009-md02", "st009-md03", "st009-md04",
    "st009-md05", "st009-md08", "scr\\st009\\data\\st009_n", "scr\\st009\\data\\st009_k", "st009-md11",
    "st009-sl01", "st009-sl02", "st009-md09", "st009-md10", "st009-sl00",
    "scr\\st009\\etc\\st009_br", "rom\\enemy\\em018BreakHouse", "st009_efc01", "st009_efc02", "st009-md13",
};
const char* const kBmNames012[] = {"st012-md65", "st012-md66", "scr\\st012\\data\\ev012_00"};
const char* const kBmNames306[] = {
    "scr\\st306\\data\\ev306_00", "st306-sl00",  "st306-ml00",  "st306-f00",  "st306-md50",
    "st306-sl00H",  "st306-ml00H",  "st306-f00H",  "st306-md50H",  "st306-md69H",
    "st306-sl00S",  "st306-ml00S",  "st306-f00S",  "st306-md50S",  "st306-md69S",
    "scr\\st306\\data\\ev306_01", "scr\\st306\\data\\st306F", "scr\\st306\\etc\\st306-a-00F",
    "scr\\st306\\data\\st306H", "scr\\st306\\data\\st306S", "scr\\st306\\etc\\st306-a-00C", "st306-md65",
    "scr\\st306\\data\\ev306_gh", "st306-md68H", "st306_efc02",
};
const char* const kBmNames700[] = {"scr\\st700\\etc\\st700_vg", "scr\\st700\\data\\ev700_00"};

template <size_t N>
const char* benchmarkName(const char* const (&names)[N], int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < N ? names[index] : nullptr;
}

bool benchmarkSettled(const cResource* r) {
    return !r || (r->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED)) != 0;
}

} // namespace

// --- the mission --------------------------------------------------------------------------------

aBenchmark::~aBenchmark() {
    for (cResource*& r : mpBmArc) releaseArchive(r);
    if (sKaldoSound* sound = sKaldoSound::getInstance())
        std::fill(std::begin(sound->mSceneVolume), std::end(sound->mSceneVolume), 1.0f);
    restoreSave();
}

const uint8_t* aBenchmark::getRoomScript() { return kBenchmarkRoomScript; }
const uint8_t* aBenchmark::getMissionScript() { return kBenchmarkMissionScript; }

const char* aBenchmark::getDemoArchiveName(uint32_t index) {
    return index < DEMO_NUM ? kBenchmarkDemo[index].mArchive : nullptr;
}
const char* aBenchmark::getDemoSceneName(uint32_t index) {
    return index < DEMO_NUM ? kBenchmarkDemo[index].mScene : nullptr;
}

bool aBenchmark::load() {
    const uint32_t sub = (aMission::mRno >> 8) & 0xFF;
    auto setSub = [this](uint32_t s) { aMission::mRno = (aMission::mRno & 0xFFFF00FFu) | (s << 8); };
    switch (sub) {
    case 0:
        if (!aMission::load()) return false;
        setSub(1);
        return false;
    case 1: {
        sKaldoResource* res = sKaldoResource::getInstance();
        for (uint32_t i = 0; i < BM_ARC_NUM; ++i) {
            releaseArchive(mpBmArc[i]);
            if (res) mpBmArc[i] = res->loadResource(&rArchive::DTI, kBmArcPath[i], 2);
        }
        setSub(2);
        return false;
    }
    case 2:
        // A failed archive is settled too: the run goes on without it.
        for (const cResource* r : mpBmArc)
            if (!benchmarkSettled(r)) return false;
        setSub(0);
        return true;
    default:
        return false;
    }
}

void aBenchmark::leave() {
    aMission::leave();
    const sSave* save = sSave::getInstance();
    if (sKaldoPad* pads = sKaldoPad::getInstance()) pads->setVibEnable(save ? save->mIsVibration : true);
}

void aBenchmark::startMission() {
    if (sMediator* hub = sMediator::getInstance()) {
        hub->mMissionNo = sBenchmarkMissionNo;
        hub->mGameDifficulty = 2;
        hub->mEnemyDifficulty = 500.0f;
    }
    aMission::startMission();
    setNextArea(&aBmRoom012::DTI, 0);
    equipSave();
    if (sMediator* hub = sMediator::getInstance()) hub->createBenchmarkRecord();
    if (sMain* main = sMain::getInstance()) {
        main->mDeltaTimeLimite = 16.0f;
        main->mMaxFps = 10000.0f;
    }
    if (sKaldoPad* pads = sKaldoPad::getInstance()) {
        pads->setVibEnable(false);
        pads->mPadInfo[0].vibStop();
    }
}

void aBenchmark::equipSave() {
    sSave* save = sSave::getInstance();
    sMediator* hub = sMediator::getInstance();
    // The player's own data is kept once: a restart of the run must not keep the
    // equipped state in its place.
    if (save && mKeptPayload.empty()) {
        mKeptPayload.assign(sSave::PAYLOAD_SIZE, 0);
        save->packPayload(mKeptPayload.data());
        mKeptOrbCount = hub ? hub->mOrbCount : 0;
    }
    if (save) {
        save->lock();
        save->mPlHpMax = 20000.0f;
        save->mPlDaemarMax = 10000.0f;
        save->mMeritgemCnt = 999999;
        save->mIsSuperChara = false;
        auto* ravik = reinterpret_cast<CharBlockRavik*>(save->getCharData(sSave::CHAR_RAVIK));
        auto* solen = reinterpret_cast<CharBlockSolen*>(save->getCharData(sSave::CHAR_SOLEN));
        for (CharBlockHeader* head : {&ravik->mHead, &solen->mHead}) {
            head->mMeritgemCnt = 999999;
            head->mIsMajin = head->mHaveWJump = head->mHaveEmJump = true;
            head->mHaveDash = head->mHaveOrbDraw = head->mHaveDtgGuageDown = true;
            head->mHaveSkillNum = 0;
            std::fill(std::begin(head->mSkillBit), std::end(head->mSkillBit), 0xFFFFFFFFu);
        }
        CharStyleBlock& style = ravik->mStyle;
        style.mHaveGrJump = style.mHaveEmHike = style.mHaveAirEsc = true;
        style.mIsStyleSk = style.mIsStyleAg = style.mIsStyleBr = style.mIsStyleEw = style.mIsStyleVs = true;
        style.mIsWeaponGr = style.mIsWeaponKs = style.mIsWeaponSl = true;
        style.mStyleSkLv = style.mStyleAgLv = style.mStyleBrLv = style.mStyleEwLv = 3;
        solen->mHaveJustEscape = solen->mHaveSearchSecretMission = true;
        solen->mHaveEnemyBlock = solen->mHaveJustFollowThrough = true;
        solen->mLongGrabLv = solen->mExceedLv = solen->mJustEscapeLv = 2;
        save->unlock();
    }
    if (hub) hub->setOrbCount(sMediator::ORB_COUNT_MAX);
}

void aBenchmark::restoreSave() {
    if (mKeptPayload.empty()) return;
    if (sSave* save = sSave::getInstance()) {
        save->lock();
        save->unpackPayload(mKeptPayload.data());
        save->unlock();
    }
    if (sMediator* hub = sMediator::getInstance()) hub->setOrbCount(mKeptOrbCount);
    mKeptPayload.clear();
}

// --- the rooms ----------------------------------------------------------------------------------

const uint8_t* aBmRoom009::getLoadScript() { return kBmLoad009; }
const uint8_t* aBmRoom009::getEventScript() { return kBmEvent009; }
const char* aBmRoom009::getScriptString(int32_t index) { return benchmarkName(kBmNames009, index); }
const uint8_t* aBmRoom012::getLoadScript() { return kBmLoad012; }
const uint8_t* aBmRoom012::getEventScript() { return kBmEvent012; }
const char* aBmRoom012::getScriptString(int32_t index) { return benchmarkName(kBmNames012, index); }
const uint8_t* aBmRoom306::getLoadScript() { return kBmLoad306; }
const uint8_t* aBmRoom306::getEventScript() { return kBmEvent306; }
const char* aBmRoom306::getScriptString(int32_t index) { return benchmarkName(kBmNames306, index); }
const uint8_t* aBmRoom700::getLoadScript() { return kBmLoad700; }
const uint8_t* aBmRoom700::getEventScript() { return kBmEvent700; }
const char* aBmRoom700::getScriptString(int32_t index) { return benchmarkName(kBmNames700, index); }
