#include "engine/app/sCamera.h"
#include "engine/app/uCamera.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "game/actor/uActor.h"
#include "game/data/rAttributeSe.h"
#include "game/main/services/nKaldoServiceState.h"
#include "game/main/services/sKaldoSound.h"
#include "game/main/services/uAttributeSe.h"
#include "game/screen/uSeGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace nState = nKaldoServiceState;

// Little-endian words into a byte vector.
void kaldoSoundPut32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void kaldoSoundPush32(std::vector<uint8_t>& b, uint32_t v) {
    b.resize(b.size() + 4);
    kaldoSoundPut32(b, b.size() - 4, v);
}

// One request of a test table: number, group, pause kinds (A low, B high), occlusion mode.
struct KaldoSoundRequest {
    uint16_t mNo;
    uint8_t mGroup = 0;
    uint8_t mKinds = 0;
    uint8_t mOcclusion = 0;
};

// An "srqr" table without banks or speaker sets.
std::vector<uint8_t> kaldoSoundSrqr(const std::vector<KaldoSoundRequest>& requests) {
    std::vector<uint8_t> b;
    for (uint32_t v : {0x52515253u, 3u, static_cast<uint32_t>(requests.size()), 0u, 0u, 0u, 0u, 0u})
        kaldoSoundPush32(b, v);
    for (int i = 0; i < 5; ++i) kaldoSoundPush32(b, 0xFFFFFFFF);
    for (const KaldoSoundRequest& r : requests) {
        const size_t base = b.size();
        b.resize(base + 132, 0);
        b[base] = static_cast<uint8_t>(r.mNo);
        b[base + 1] = static_cast<uint8_t>(r.mNo >> 8);
        kaldoSoundPut32(b, base + 68, static_cast<uint32_t>(r.mOcclusion) << 28); // user value 7
        b[base + 72] = r.mGroup;                                                   // user value 8
        b[base + 73] = r.mKinds;                                                   // user value 9
        kaldoSoundPut32(b, base + 84, 0xFFFFFFFF);
        kaldoSoundPut32(b, base + 124, 0xFFFFFFFF);
    }
    return b;
}

// An "stqr" table of requests without streams.
std::vector<uint8_t> kaldoSoundStqr(const std::vector<KaldoSoundRequest>& requests) {
    std::vector<uint8_t> b;
    const uint32_t n = static_cast<uint32_t>(requests.size());
    for (uint32_t v : {0x52515453u, 2u, 0u, n, 0u, 0u, 0u, 0u, 56u, 56u}) kaldoSoundPush32(b, v);
    for (int i = 0; i < 4; ++i) kaldoSoundPush32(b, 0xFFFFFFFF);
    for (const KaldoSoundRequest& r : requests) {
        const size_t base = b.size();
        b.resize(base + 140, 0);
        b[base] = static_cast<uint8_t>(r.mNo);
        b[base + 1] = static_cast<uint8_t>(r.mNo >> 8);
        kaldoSoundPut32(b, base + 12, 1);
        b[base + 80] = r.mGroup; // user value 8
        kaldoSoundPut32(b, base + 92, 0xFFFFFFFF);
        kaldoSoundPut32(b, base + 128, 0xFFFFFFFF);
    }
    while (b.size() % 16) b.push_back(0);
    return b;
}

template <class T>
std::unique_ptr<T> kaldoSoundLoad(const std::vector<uint8_t>& bytes, const char* path) {
    auto r = std::make_unique<T>();
    r->setPath(path);
    std::vector<uint8_t> copy = bytes;
    ZrMemoryStream stream(copy.data(), static_cast<uint32_t>(copy.size()), ZrMemoryStream::MODE_READ);
    EXPECT_TRUE(r->load(&stream)) << path;
    r->addState(cResource::STATE_LOADED);
    return r;
}

// An "equr" or "revr" file of 32-bit words after the header.
std::vector<uint8_t> kaldoSoundPresetFile(uint32_t magic, uint16_t count, const std::vector<uint32_t>& words) {
    std::vector<uint8_t> b;
    kaldoSoundPush32(b, magic);
    b.push_back(1);
    b.push_back(0);
    b.push_back(static_cast<uint8_t>(count));
    b.push_back(static_cast<uint8_t>(count >> 8));
    kaldoSoundPush32(b, 0);
    for (uint32_t w : words) kaldoSoundPush32(b, w);
    return b;
}
uint32_t kaldoSoundFloatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

class cKaldoSoundCamera : public uCamera {
    ZR_DTI_DECLARE(cKaldoSoundCamera)
    ZrMatrix44 getViewMatrix() override { return ZrMatrix44::identity(); }
    ZrMatrix44 getProjMatrix() override { return ZrMatrix44::identity(); }
};
ZR_DTI_DEFINE(cKaldoSoundCamera, uCamera, 0)

class KaldoSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        nState::reset();
        mSound = std::make_unique<sKaldoSound>();
        mEnemy = kaldoSoundLoad<rSoundRequest>(
            kaldoSoundSrqr({{1, 0, 0x11}, {2, 0, 0x20}, {3, 1}, {4, 2, 0x01}, {5, 3}, {6, 0, 0, 1}, {7, 0, 0, 2}}),
            "sound\\se\\enemy\\em000");
        mPlayer = kaldoSoundLoad<rSoundRequest>(kaldoSoundSrqr({{1}}), "sound\\se\\player\\pl000");
        mSystem = kaldoSoundLoad<rSoundRequest>(kaldoSoundSrqr({{1, 1}}), "SOUND\\SE\\SYSTEM\\system00");
        mBgm = kaldoSoundLoad<rSoundStreamRequest>(kaldoSoundStqr({{45, 0}, {46, 2}, {47, 5}}), "sound\\bgm\\stage\\stage");
    }
    void TearDown() override {
        // The voices go before the tables they point at.
        mSound.reset();
        nState::reset();
    }
    sSound& engine() { return *mSound->getSound(); }
    /// One frame of the engine: the posted commands take effect.
    void update() { engine().move(); }

    std::unique_ptr<sKaldoSound> mSound;
    std::unique_ptr<rSoundRequest> mEnemy, mPlayer, mSystem;
    std::unique_ptr<rSoundStreamRequest> mBgm;
};

TEST_F(KaldoSoundTest, StartUpGivesTheEngineTheGamesSettings) {
    EXPECT_EQ(sKaldoSound::getInstance(), mSound.get());
    EXPECT_EQ(sSound::getInstance(), &engine());
    EXPECT_TRUE(engine().mIsPanDepthMinus3dB);
    EXPECT_EQ(engine().SeEntryNum, 1024u);
    EXPECT_EQ(engine().mSpeakerAngle51[0], 45.0f);
    EXPECT_EQ(engine().mSpeakerAngle51[1], 135.0f);
    EXPECT_EQ(engine().mSpeakerAngle71[2], 150.0f);
    EXPECT_EQ(engine().mLFEGain, -96.0f);
    EXPECT_TRUE(engine().mbLimiter);
    EXPECT_EQ(engine().StreamLinkMax, 127u);
    EXPECT_TRUE(engine().mbDecryption);
    EXPECT_EQ(mSound->mReverbNo, -1);
    EXPECT_EQ(mSound->mEqIndex[8], -1);
    EXPECT_EQ(sKaldoSound::levelToDecibel(0), -96.0f);
    EXPECT_FLOAT_EQ(sKaldoSound::levelToDecibel(127), 0.0f);
    EXPECT_NEAR(sKaldoSound::levelToDecibel(64), -5.9525f, 1e-3f);
}

TEST_F(KaldoSoundTest, StageMusicPlaysAndTheSwitchesSuppressRequests) {
    // Stage 105's music is track 45 of the stage bank.
    mSound->requestStream(mBgm.get(), 45, 0, sSound::Param{});
    mSound->requestStream(nullptr, 45, 0, sSound::Param{}); // dropped
    mSound->requestSe(mEnemy.get(), 1, -1, 0);
    mSound->requestSe(mEnemy.get(), 99, -1, 0); // no such request: no voice
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 45), 0u); // heard after the next update
    update();
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 45), 1u);
    EXPECT_EQ(engine().countVoices(sSound::KIND_STREAM), 1u);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, -1), 1u);
    EXPECT_EQ(engine().countVoices(sSound::KIND_SE), 1u);
    EXPECT_EQ(mSound->getSeState(nullptr, -1, -1), 0u);
    engine().reset();

    // "SE No Request": no SE of any kind, streams still play.
    nState::values().mDipSw[nState::DIP_SE_NO_REQUEST] = true;
    uActor actor;
    mSound->requestSe(mEnemy.get(), 1, -1, 0);
    mSound->requestSeEx(mEnemy.get(), 2, -1, sSound::Param{}, 0, nullptr);
    mSound->requestSeModel(mEnemy.get(), 3, -1, &actor, 0, nullptr);
    mSound->requestSeJoint(mEnemy.get(), 4, -1, &actor, 2, nullptr);
    mSound->requestStream(mBgm.get(), 46, 0, sSound::Param{});
    update();
    EXPECT_EQ(engine().countVoices(sSound::KIND_SE), 0u);
    EXPECT_EQ(engine().countVoices(sSound::KIND_STREAM), 1u);

    // "BGM No Request": stream requests, stops, pauses and resumes do nothing.
    nState::values().mDipSw[nState::DIP_SE_NO_REQUEST] = false;
    nState::values().mDipSw[nState::DIP_BGM_NO_REQUEST] = true;
    mSound->requestStream(mBgm.get(), 47, 0, sSound::Param{});
    mSound->pauseStream(mBgm.get(), -1, -1, 0);
    update();
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 46), 1u);
    mSound->stopStream(mBgm.get(), -1, -1, 0);
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 46), 1u);
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 47), 0u);
    nState::values().mDipSw[nState::DIP_BGM_NO_REQUEST] = false;
    // Stopping waits for the voices to end, which headless voices do at once.
    mSound->stopStream(mBgm.get(), 46, -1, 1);
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 46), 0u);
}

TEST_F(KaldoSoundTest, OnDifficultyFourEnemiesWithoutATablePlaceAreSilent) {
    uActor enemy;
    enemy.mIsEnemyTableOverflow = true;
    const auto requestAll = [&] {
        engine().reset();
        mSound->requestSe(mEnemy.get(), 1, -1, 0);
        mSound->requestSeEx(mEnemy.get(), 2, -1, sSound::Param{}, 0, &enemy);
        mSound->requestSeModel(mEnemy.get(), 3, -1, &enemy, 0, &enemy);
        mSound->requestSeJoint(mEnemy.get(), 4, -1, &enemy, 2, &enemy);
        mSound->requestSeJoint(mEnemy.get(), 5, -1, &enemy, -1, &enemy);
        update();
        return engine().countVoices(sSound::KIND_SE);
    };
    nState::values().mGameDifficulty = 3;
    EXPECT_EQ(requestAll(), 5u);
    nState::values().mGameDifficulty = 4;
    EXPECT_EQ(requestAll(), 1u); // only the plain request
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, -1), 1u);
    enemy.mIsEnemyTableOverflow = false;
    EXPECT_EQ(requestAll(), 5u);
    // Attached voices follow their unit; a joint other than -1 is passed on.
    EXPECT_FALSE(sKaldoSound::isSoundOffOwner(nullptr));
    bool joint = false;
    for (uint32_t i = 0; i < sSound::SE_VOICE_NUM; ++i) {
        const sSound::Voice& v = engine().getSeVoice(i);
        if (v.getRequestNo() == 4) joint = v.getJoint() == 2 && v.getUnit() == &enemy;
        if (v.getRequestNo() == 5) {
            EXPECT_EQ(v.getJoint(), -1);
        }
    }
    EXPECT_TRUE(joint);
}

TEST_F(KaldoSoundTest, SelectorModesChooseTheVoices) {
    uActor a, b;
    const intptr_t keyA = reinterpret_cast<intptr_t>(&a), keyB = reinterpret_cast<intptr_t>(&b);
    struct Case {
        const char* mName;
        cResource* mResource;
        int32_t mNo;
        intptr_t mKey;
        uint32_t mMode;
        uint32_t mLeft; ///< voices left of the four
    };
    const Case cases[] = {
        {"mode 0: every request of the table", mEnemy.get(), 1, keyA, 0, 1},
        {"mode 1: one request number", mEnemy.get(), 1, keyB, 1, 2},
        {"mode 2, any key: every SE voice", mPlayer.get(), 1, -1, 2, 0},
        {"mode 2, a unit: that unit's voices", mPlayer.get(), 7, keyA, 2, 2},
        {"mode 3: the exact key", mEnemy.get(), 1, keyA, 3, 3},
        {"mode 7 is mode 3", mEnemy.get(), 2, keyB, 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        engine().reset();
        mSound->requestSe(mEnemy.get(), 1, keyA, 0);
        mSound->requestSe(mEnemy.get(), 1, keyB, 0);
        mSound->requestSe(mEnemy.get(), 2, keyB, 0);
        mSound->requestSe(mPlayer.get(), 1, keyA, 0);
        update();
        ASSERT_EQ(engine().countVoices(sSound::KIND_SE), 4u);
        mSound->stopSe(c.mResource, c.mNo, c.mKey, c.mMode);
        update();
        EXPECT_EQ(engine().countVoices(sSound::KIND_SE), c.mLeft);
    }
    // Pause and resume by unit.
    mSound->pauseSe(nullptr, -1, keyA, 2);
    update();
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, keyA), 2u);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, keyB), 1u);
    mSound->resumeAllSe();
    update();
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, keyA), 1u);

    // Stopping on a unit also stops the voices attached to it, whatever their key.
    mSound->requestSeModel(mEnemy.get(), 2, -1, &a, 0, nullptr);
    update();
    ASSERT_EQ(mSound->getSeState(mEnemy.get(), 2, -1), 1u);
    mSound->stopSeOnUnit(nullptr, -1, keyA, 2);
    update();
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 2, -1), 0u); // attached to a, with key -1
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, keyA), 0u);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, keyB), 1u);
    EXPECT_EQ(engine().countVoices(sSound::KIND_SE), 1u);
    mSound->requestSe(mEnemy.get(), 1, keyA, 0);
    mSound->requestSe(mPlayer.get(), 1, keyA, 0);
    update();

    // The filter reaches the matching voices of its kind only.
    mSound->setSeFilter(mEnemy.get(), 1, -1, 2.0f);
    mSound->setStreamFilter(nullptr, -1, -1, 5.0f);
    update();
    for (uint32_t i = 0; i < sSound::SE_VOICE_NUM; ++i) {
        const sSound::Voice& v = engine().getSeVoice(i);
        if (v.getState() == sSound::STATE_NONE) continue;
        const float filter = v.getResource() == mEnemy.get() && v.getRequestNo() == 1 ? 2.0f : 0.0f;
        EXPECT_EQ(v.getParam(35), filter);
        EXPECT_EQ(v.getParam(44), filter);
    }

    // The volume operations ignore the key in mode 2; the others keep it.
    mSound->setSeVolume(mEnemy.get(), 1, keyA, 2, 0.25f);
    mSound->setSeParam8(nullptr, -1, keyA, 2, 9);
    update();
    for (uint32_t i = 0; i < sSound::SE_VOICE_NUM; ++i) {
        const sSound::Voice& v = engine().getSeVoice(i);
        if (v.getState() == sSound::STATE_NONE) continue;
        for (uint32_t p : {2u, 5u, 40u}) EXPECT_EQ(v.getParam(p), 0.25f);
        EXPECT_EQ(v.getParam(8), v.getKey() == keyA ? 9.0f : 0.0f);
    }
}

TEST_F(KaldoSoundTest, TimeSlowDropsEnemySoundsAnOctaveButNotThePlayersOrTheSystems) {
    sSound::Param at;
    mSound->requestSeEx(mEnemy.get(), 1, -1, at, 0, nullptr);
    mSound->requestSeEx(mPlayer.get(), 1, -1, at, 0, nullptr);
    mSound->requestSeEx(mSystem.get(), 1, -1, at, 0, nullptr);
    const auto pitchOf = [&](const cResource* r) {
        for (uint32_t i = 0; i < sSound::SE_VOICE_NUM; ++i) {
            if (engine().getSeVoice(i).getResource() == r) return engine().getSeVoice(i).getPitch();
        }
        return 9999;
    };
    nState::values().mTimeSlowFlag = true;
    update();
    EXPECT_EQ(pitchOf(mEnemy.get()), -1200);
    EXPECT_EQ(pitchOf(mPlayer.get()), 0);
    EXPECT_EQ(pitchOf(mSystem.get()), 0);
    nState::values().mTimeSlowFlag = false;
    update();
    EXPECT_EQ(pitchOf(mEnemy.get()), 0);
}

TEST_F(KaldoSoundTest, OccludersMuffleByTheRequestsMode) {
    uSeGenerator generator;
    uSeGenerator::Occluder wall;
    wall.mFlag = uSeGenerator::OCCLUDER_ENABLE;
    wall.mAttenuation = 0.5f;
    for (int i = 0; i < 8; ++i)
        wall.mCorner[i] = {(i & 1) ? 100.0f : -100.0f, (i & 2) ? 100.0f : -100.0f, (i & 4) ? 510.0f : 490.0f};
    generator.mOccluder.push_back(wall);
    generator.mOccluder.push_back(wall);
    generator.mOccluder.back().mFlag = 0; // not enabled: no second attenuation
    mSound->mpSeGenerator = &generator;

    sSound::Param behind;
    behind.z = 1000.0f; // the listener stays at the origin
    mSound->requestSeEx(mEnemy.get(), 1, -1, behind, 0, nullptr); // mode 0
    mSound->requestSeEx(mEnemy.get(), 6, -1, behind, 0, nullptr); // mode 1: never muffled
    mSound->requestSeEx(mEnemy.get(), 7, -1, behind, 0, nullptr); // mode 2: volume only
    sSound::Param beside = behind;
    beside.x = 500.0f;
    mSound->requestSeEx(mEnemy.get(), 2, -1, beside, 0, nullptr); // the wall is not between
    update();
    update(); // the filter commands of the first update take effect
    for (uint32_t i = 0; i < sSound::SE_VOICE_NUM; ++i) {
        const sSound::Voice& v = engine().getSeVoice(i);
        if (v.getState() == sSound::STATE_NONE) continue;
        SCOPED_TRACE(v.getRequestNo());
        switch (v.getRequestNo()) {
        case 1:
            EXPECT_EQ(v.getOcclusionVolume(), 0.5f);
            EXPECT_EQ(v.getParam(35), 3.0f);
            EXPECT_EQ(v.getParam(44), 3.0f);
            break;
        case 6:
            EXPECT_EQ(v.getOcclusionVolume(), 1.0f);
            break;
        case 7:
            EXPECT_EQ(v.getOcclusionVolume(), 0.5f);
            EXPECT_EQ(v.getParam(35), 0.0f);
            break;
        default:
            EXPECT_EQ(v.getOcclusionVolume(), 1.0f);
            EXPECT_EQ(v.getParam(35), 0.0f);
        }
    }
    // The room ends: no more occlusion.
    mSound->mpSeGenerator = nullptr;
    update();
}

TEST_F(KaldoSoundTest, FocusOptionsAndMuteSwitchesMixTheCategories) {
    nState::values().mSoundRatio[1] = 0.5f;
    mSound->move();
    EXPECT_EQ(engine().getCategoryVolume(sSound::CATEGORY_SE), 1.0f);
    EXPECT_EQ(engine().getCategoryVolume(sSound::CATEGORY_BGM), 0.5f);
    EXPECT_EQ(mSound->getBgmVolumeValue(), 0u);

    // Without focus all four go silent within the frame, and come back with it.
    nState::values().mWindowActive = false;
    mSound->move();
    for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(engine().getCategoryVolume(c), 0.0f) << c;
    nState::values().mDipSw[nState::DIP_BACKGROUND_ACTIVE] = true;
    mSound->move();
    EXPECT_EQ(engine().getCategoryVolume(sSound::CATEGORY_VOICE), 1.0f);
    nState::values().mDipSw[nState::DIP_BACKGROUND_ACTIVE] = false;
    nState::values().mWindowActive = true;

    // A muted category stays silent whatever the window does; its kept volume stays.
    nState::values().mDipSw[nState::DIP_ENV_MUTE] = true;
    mSound->setEnvVolumeValue(7);
    mSound->move();
    EXPECT_EQ(engine().getCategoryVolume(sSound::CATEGORY_ENV), 0.0f);
    EXPECT_EQ(mSound->getEnvVolumeValue(), 7u);
    EXPECT_EQ(engine().getCategoryVolume(sSound::CATEGORY_SE), 1.0f);
}

TEST_F(KaldoSoundTest, PauseScreensHalveAndRestoreTheMusic) {
    mSound->requestSe(mEnemy.get(), 3, -1, 0);
    mSound->requestSe(mSystem.get(), 1, -1, 0);
    mSound->requestStream(mBgm.get(), 45, 0, sSound::Param{}); // group 0
    mSound->requestStream(mBgm.get(), 47, 0, sSound::Param{}); // group 5
    update();
    mSound->pause();
    mSound->pause(); // a second pause saves the halved value
    update();
    EXPECT_EQ(mSound->mSceneVolume[sSound::CATEGORY_BGM], 0.25f);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 3, -1), 2u);
    EXPECT_EQ(mSound->getSeState(mSystem.get(), 1, -1), 1u); // the system bank is left alone
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 45), 2u);
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 47), 1u);
    mSound->resume();
    update();
    EXPECT_EQ(mSound->mSceneVolume[sSound::CATEGORY_BGM], 0.5f);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 3, -1), 1u);
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 45), 1u);
    mSound->resume();
    EXPECT_EQ(mSound->mSceneVolume[sSound::CATEGORY_BGM], 0.5f);
}

TEST_F(KaldoSoundTest, CutScenesPauseOrStopByGroupAndKind) {
    // Enemy bank: 1 group 0 kind A 1; 2 group 0 kind A 0 (B 2); 3 group 1; 4 group 2 kind A 1; 5 group 3.
    for (int32_t no = 1; no <= 5; ++no) mSound->requestSe(mEnemy.get(), no, -1, 0);
    mSound->requestSe(mSystem.get(), 1, -1, 0);
    mSound->requestStream(mBgm.get(), 46, 0, sSound::Param{}); // group 2
    update();
    mSound->pauseForCutScene();
    update();
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, -1), 2u);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 2, -1), 0u); // stopped
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 3, -1), 2u);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 4, -1), 2u);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 5, -1), 1u);
    EXPECT_EQ(mSound->getSeState(mSystem.get(), 1, -1), 1u);
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 46), 2u);
    mSound->resumeAfterCutScene();
    update();
    for (int32_t no : {1, 3, 4, 5}) EXPECT_EQ(mSound->getSeState(mEnemy.get(), no, -1), 1u) << no;
    EXPECT_EQ(mSound->getStreamState(mBgm.get(), 46), 1u);

    // Kind B: 1 pauses, 2 stops, others stay; "SE No Request" stops the group operations.
    mSound->requestSe(mEnemy.get(), 2, -1, 0);
    update();
    nState::values().mDipSw[nState::DIP_SE_NO_REQUEST] = true;
    mSound->pauseSeOnly();
    update();
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, -1), 1u);
    nState::values().mDipSw[nState::DIP_SE_NO_REQUEST] = false;
    mSound->pauseSeOnly();
    update();
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, -1), 2u);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 2, -1), 0u);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 3, -1), 1u);
    mSound->resumeSeOnly();
    update();
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 1, -1), 1u);

    // Group numbers beyond the bank's kinds do nothing.
    mSound->pauseSeGroup(mEnemy.get(), -1, 4);
    mSound->pauseStreamGroup(mBgm.get(), -1, 6);
    update();
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 5, -1), 1u);

    // All-bank stops: the system bank only by the one that names it.
    mSound->stopAllSe();
    update();
    EXPECT_EQ(mSound->getSeState(mSystem.get(), 1, -1), 1u);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 5, -1), 0u);
    mSound->stopAllSeResources();
    mSound->stopAllStreams();
    update();
    EXPECT_EQ(engine().countVoices(sSound::KIND_SE), 0u);
    EXPECT_EQ(engine().countVoices(sSound::KIND_STREAM), 0u);
}

class KaldoSoundEffectTest : public KaldoSoundTest {
protected:
    void SetUp() override {
        KaldoSoundTest::SetUp();
        // EQ entries: 0 and 10 on category 8; entry 1 on category 2; entry 2 on a category
        // the output does not have.
        std::vector<uint32_t> words;
        const auto entry = [&](uint32_t id, uint32_t category, float base) {
            for (uint32_t w : {id, category, 0xFu, 1u, 2u}) words.push_back(w);
            for (int i = 0; i < 12; ++i) words.push_back(kaldoSoundFloatWord(base + static_cast<float>(i)));
        };
        for (uint32_t i = 0; i < 11; ++i) entry(i, i == 1 ? 2 : i == 2 ? 9 : 8, i == 10 ? 600.0f : 0.0f);
        mEq = kaldoSoundLoad<rSoundEQ>(kaldoSoundPresetFile(rSoundEQ::MAGIC, 11, words), "sound\\se\\eq");
        std::vector<uint32_t> rev;
        for (uint32_t p = 0; p < 2; ++p) {
            rev.push_back(p);
            rev.push_back(0);
            for (uint32_t w = 0; w < 14; ++w) rev.push_back(100 * p + w);
        }
        mReverb = kaldoSoundLoad<rSoundReverb>(kaldoSoundPresetFile(rSoundReverb::MAGIC, 2, rev), "sound\\se\\reverb");
        mSound->setEq(mEq.get());
        mSound->setReverb(mReverb.get());
    }
    void TearDown() override {
        mSound.reset();
        KaldoSoundTest::TearDown();
    }
    const sKaldoSound::EqBlock* lastEq(uint32_t c) {
        return reinterpret_cast<const sKaldoSound::EqBlock*>(engine().getLastEqBlock(c));
    }
    std::unique_ptr<rSoundEQ> mEq;
    std::unique_ptr<rSoundReverb> mReverb;
};

TEST_F(KaldoSoundEffectTest, AnEqFadeReachesTheEntryExactlyOnItsLastStep) {
    mSound->applyEq(10, true, 60.0f);
    EXPECT_EQ(lastEq(8), nullptr); // nothing sent yet
    for (int frame = 1; frame < 60; ++frame) {
        mSound->stepEqFades();
        ASSERT_NE(lastEq(8), nullptr);
        EXPECT_NEAR(lastEq(8)->mValue[0], 600.0f * static_cast<float>(frame) / 60.0f, 1e-2f) << frame;
    }
    mSound->stepEqFades();
    EXPECT_EQ(lastEq(8)->mValue[0], 600.0f);
    EXPECT_EQ(lastEq(8)->mValue[11], 611.0f);
    EXPECT_EQ(lastEq(8)->mEnable, 0xFu);
    EXPECT_FALSE(mSound->mEqActive[8]);
    EXPECT_EQ(mSound->mEqIndex[8], 10);

    // A second fade on the category starts from where the values are.
    mSound->applyEq(0, true, 10.0f);
    for (int i = 0; i < 5; ++i) mSound->stepEqFades();
    mSound->applyEq(10, true, 10.0f);
    EXPECT_EQ(mSound->mEqPrevIndex[8], 0);
    mSound->stepEqFades();
    EXPECT_NEAR(lastEq(8)->mValue[0], 300.0f + 30.0f, 1e-2f);

    // At once: sent now, on the entry's own category; bad indices and categories are ignored.
    mSound->applyEq(1, false, 60.0f);
    ASSERT_NE(lastEq(2), nullptr);
    EXPECT_EQ(lastEq(2)->mCategory, 2u);
    const uint32_t sent = engine().getEffectBlockCount();
    mSound->applyEq(2, false, 1.0f);
    mSound->applyEq(11, false, 1.0f);
    mSound->applyEq(-1, false, 1.0f);
    EXPECT_EQ(engine().getEffectBlockCount(), sent);
}

TEST_F(KaldoSoundEffectTest, TimeSlowKeepsTheEqThroughPausesAndPowerUpsSwapIt) {
    nState::values().mTimeSlowFlag = true;
    mSound->pause();
    EXPECT_FALSE(mSound->mEqActive[8]);
    mSound->pauseForPowerUp();
    EXPECT_EQ(mSound->mEqIndex[8], 0);
    mSound->resumeFromPowerUp();
    EXPECT_EQ(mSound->mEqIndex[8], 10);
    nState::values().mTimeSlowFlag = false;
    mSound->resume();
    EXPECT_EQ(mSound->mEqIndex[8], 0);
    EXPECT_TRUE(mSound->mEqActive[8]);
}

TEST_F(KaldoSoundEffectTest, TheReverbPresetStaysInForceEveryFrame) {
    mSound->selectReverb(1);
    EXPECT_EQ(mSound->mReverbNo, 1);
    const auto* block = reinterpret_cast<const sKaldoSound::ReverbBlock*>(engine().getLastReverbBlock());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->mKind, 0u);
    EXPECT_EQ(block->mEnable, 1);
    EXPECT_EQ(block->mFourth, 1.0f);
    EXPECT_EQ(block->mParam[0], 100u);
    EXPECT_EQ(block->mParam[13], 113u);
    // Beyond the entries: nothing changes, the old preset stays.
    mSound->selectReverb(2);
    EXPECT_EQ(mSound->mReverbNo, 1);
    const uint32_t sent = engine().getEffectBlockCount();
    mSound->move();
    EXPECT_EQ(engine().getEffectBlockCount(), sent + 1);
    EXPECT_EQ(block->mParam[0], 100u);
}

TEST_F(KaldoSoundTest, ListenersFollowTheCameraAndTheSelection) {
    mSound->setListener(2);
    EXPECT_EQ(mSound->getListener(), 2u);
    EXPECT_FALSE(engine().isListenerEnable(0));
    mSound->setListener(4); // nothing
    EXPECT_EQ(mSound->getListener(), 2u);
    mSound->resetListener();
    EXPECT_EQ(mSound->getListener(), 0u);
    EXPECT_FALSE(mSound->setListenerMatrix(ZrMatrix44::identity(), 4));

    sCamera cameras;
    cKaldoSoundCamera camera;
    camera.mCameraPos = {0, 0, 0};
    camera.mTargetPos = {0, 0, 10};
    camera.mNearPlane = 16.0f;
    cameras.mViewport[0].mpCamera = &camera;
    mSound->move();
    const ZrMatrix44& m = engine().getListenerMatrix(0);
    EXPECT_EQ(m.axis(2), (ZrVector3{0, 0, 1}));
    EXPECT_EQ(m.axis(0), (ZrVector3{1, 0, 0}));
    EXPECT_EQ(m.translation(), (ZrVector3{0, 0, 16}));
    cameras.mViewport[0].mpCamera = nullptr;
}

} // namespace

TEST_F(KaldoSoundTest, AttributeSoundsPlayAtTheModelsJoint) {
    uModel model;
    uModel::Joint joints[1];
    joints[0].mNo = 12;
    joints[0].mWmat.setRow(3, ZrVector4(5, 6, 7, 1));
    uint8_t map[uModel::JOINT_NO_NUM];
    std::memset(map, uModel::NO_JOINT, sizeof(map));
    map[12] = 0;
    model.mpJoint = joints;
    model.mJointNum = 1;
    model.mpJointNoMap = map;
    rAttributeSe table;
    table.mEntries.resize(2);
    table.mEntries[0].mpRequest = mEnemy.get();
    table.mEntries[0].mRequestNo = {1, 3};
    table.mEntries[1].mRequestNo = {1, 1}; // no bank

    uAttributeSe unit;
    EXPECT_FALSE(unit.play(12, 0, 1)); // no model, no table
    unit.set(&model, nullptr);
    EXPECT_FALSE(unit.play(12, 0, 1));
    unit.set(&model, &table);
    EXPECT_FALSE(unit.play(255, 0, 1)); // joint 255 and an absent joint
    EXPECT_FALSE(unit.play(11, 0, 1));
    EXPECT_FALSE(unit.play(12, 1, 1));  // the entry has no bank
    EXPECT_FALSE(unit.play(12, 2, 1));  // beyond the table
    update();
    EXPECT_EQ(engine().countVoices(sSound::KIND_SE), 0u);

    ASSERT_TRUE(unit.play(12, 0, 1));
    update();
    const intptr_t key = reinterpret_cast<intptr_t>(&unit);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 3, key), 1u);
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 3, -1), 1u);
    // Selector mode 2 stops the unit's sounds by its key.
    mSound->stopSe(nullptr, -1, key, 2);
    update();
    EXPECT_EQ(mSound->getSeState(mEnemy.get(), 3, key), 0u);

    unit.set(nullptr, nullptr); // the table is the test's
    table.mEntries[0].mpRequest = nullptr;
    model.mpJoint = nullptr;
    model.mJointNum = 0;
    model.mpJointNoMap = nullptr;
}
