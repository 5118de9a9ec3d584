#pragma once
// The game sound system: the only road by which game code asks for sound. It
// owns the engine sound system (sSound.h), creates and deletes it, and adds
// what the game needs:
//
//   - requests of sound effects (SE) and streams by request key (request table,
//     request number, third key), dropped while the debug switches 126 "SE No
//     Request" or 127 "BGM No Request" are on; on difficulty 4 actors that found
//     no place in the hub's enemy table make no positioned sounds;
//   - stops, pauses, resumes and voice parameters by selector mode (0 every
//     request of the table, 1 one request number, 2 every request of a third
//     key, 3 the exact key);
//   - a callback on every positioned voice: one octave down during time-slow
//     (but for system and player sounds), muffled behind the room's occluders;
//   - the per-frame mixing of the four categories (SE, BGM, ENV, VOICE) from the
//     window focus, the scene factors, the player's options and the debug mute
//     switches; pause scenes over groups of requests; EQ presets with timed
//     fades; the reverb preset; the listener that follows the main camera.
//
//   sKaldoSound* s = sKaldoSound::getInstance();
//   s->requestSeModel(bank, 12, reinterpret_cast<intptr_t>(unit), unit, 0, unit);
//   s->stopSe(nullptr, -1, reinterpret_cast<intptr_t>(unit), 2);   // every SE of the unit
//
// Groups. A sound-effect request's group (0 to 3) is its user value 8 and its
// pause kinds its user value 9 (kind A the low four bits, kind B the high
// four); a stream request's group (0 to 5) is its user value 8.
//
// Threads: the game thread; `onVoice` runs in the engine sound system's voice
// update and reads only the SE generator, its occluders, the listener and the
// time-slow flag.

#include "engine/app/cSystem.h"
#include "engine/sound/sSound.h"

#include <cstdint>

class cResource;
class cUnit;
class rSoundEQ;
class rSoundReverb;
class rSoundRequest;
class rSoundStreamRequest;
class uSeGenerator;

class sKaldoSound : public cSystem {
    ZR_DTI_DECLARE(sKaldoSound)

    static constexpr uint32_t CATEGORY_NUM = 4;
    static constexpr uint32_t EQ_CATEGORY_NUM = 9;
    static constexpr uint32_t EQ_FLOAT_NUM = 12;
    static constexpr uint32_t SE_GROUP_NUM = 4;
    static constexpr uint32_t STREAM_GROUP_NUM = 6;
    static constexpr uint32_t SE_ENTRY_NUM = 1024;
    static constexpr uint32_t STREAM_LINK_MAX = 127;
    static constexpr float LFE_GAIN = -96.0f;
    /// The key of the enciphered sound data, handed to the engine at start-up.
    static constexpr uint32_t DECRYPTION_KEY = 0x4B564E54;
    /// The system bank: its sounds are left alone by most all-bank operations.
    static constexpr const char* SYSTEM_BANK = "sound\\se\\system\\system00";
    /// EQ entries in force while a pause screen is open or time-slow runs, and normally.
    static constexpr int32_t EQ_PAUSE = 10;
    static constexpr int32_t EQ_NORMAL = 0;

    /// The EQ effect block (68 bytes).
    struct EqBlock {
        uint32_t mKind = 1;
        uint32_t mCategory = 0;
        uint32_t mEnable = 0;
        uint32_t mLowType = 0;
        uint32_t mHighType = 0;
        float mValue[EQ_FLOAT_NUM] = {};
    };
    static_assert(sizeof(EqBlock) == 68);
    /// The reverb effect block (72 bytes).
    struct ReverbBlock {
        uint32_t mKind = 0;
        uint32_t mCategory = 0;
        uint8_t mEnable = 1;
        uint8_t mPad[3] = {};
        float mFourth = 1.0f;
        uint32_t mParam[14] = {};
    };
    static_assert(sizeof(ReverbBlock) == 72);

    /// Creates the engine sound system and gives it the game's start-up settings.
    sKaldoSound();
    /// Releases the reverb and EQ presets and deletes the engine sound system.
    ~sKaldoSound() override;

    [[nodiscard]] static sKaldoSound* getInstance() { return spInstance; }
    [[nodiscard]] sSound* getSound() const { return mpSound; }

    void createProperty(ZrPropertyList* list) override;
    /// Stops every voice and empties the command rings of the engine sound system.
    virtual void reset();
    /// The per-frame step: listener, focus, category volumes, reverb, EQ fades, engine.
    void move() override;

    // --- requests -----------------------------------------------------------------------

    void requestSe(cResource* resource, int32_t requestNo, intptr_t key, int32_t ignored);
    void requestSeEx(cResource* resource, int32_t requestNo, intptr_t key, const sSound::Param& param, int32_t ignored,
                     ZrObject* owner);
    void requestSeModel(cResource* resource, int32_t requestNo, intptr_t key, cUnit* unit, int32_t ignored,
                        ZrObject* owner);
    void requestSeJoint(cResource* resource, int32_t requestNo, intptr_t key, cUnit* unit, int32_t joint,
                        ZrObject* owner);
    /// Streams: the third key is always -1; a null table is dropped.
    void requestStream(cResource* resource, int32_t requestNo, int32_t ignored, const sSound::Param& param);
    void requestStreamJoint(cResource* resource, int32_t requestNo, int32_t ignored, cUnit* unit, int32_t joint);

    // --- control by selector mode --------------------------------------------------------

    void stopSe(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode);
    void pauseSe(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode);
    void resumeSe(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode);
    void stopSeOnUnit(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode);
    /// Stops the streams at once and waits for them; nothing for a null table.
    void stopStream(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode);
    void pauseStream(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode);
    void resumeStream(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode);
    /// Voice parameters 2, 5 and 40 (linear); in mode 2 the third key is any.
    void setSeVolume(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode, float value);
    void setSeParam10(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode, uint32_t value);
    /// Voice parameters 4, 7 and 42; in mode 2 the third key is any.
    void setSeParam4742(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode, float value);
    void setSeParam8(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode, uint32_t value);
    /// Voice parameters 35 and 44 of the matching SE or stream voices.
    void setSeFilter(cResource* resource, int32_t requestNo, intptr_t key, float value);
    void setStreamFilter(cResource* resource, int32_t requestNo, intptr_t key, float value);
    void resumeAllSe();

    /// The first matching voice: 0 none, 1 playing, 2 paused; 0 for a null table.
    [[nodiscard]] uint32_t getSeState(cResource* resource, int32_t requestNo, intptr_t key);
    [[nodiscard]] uint32_t getStreamState(cResource* resource, int32_t requestNo);

    /// True for an actor without a place in the enemy table on difficulty 4.
    [[nodiscard]] static bool isSoundOffOwner(ZrObject* owner);
    /// The voice callback of every positioned request.
    static void onVoice(sSound::Voice* voice, void* data);
    /// One octave down during time-slow for SE voices of banks other than the system's and
    /// the player's; the base pitch otherwise.
    static void applyTimeSlowPitch(sSound::Voice* voice);
    /// The occlusion of a voice by the room's occluders (nothing without an SE generator).
    void applyOcclusion(sSound::Voice* voice);

    // --- mixing -------------------------------------------------------------------------

    void applyCategoryVolumes();
    /// All focus factors 0 (true) or 1 (false) until the next frame.
    void setMute(bool mute);
    void setSeVolumeValue(uint32_t v) { mSeVolume = static_cast<float>(v); }
    void setBgmVolumeValue(uint32_t v) { mBgmVolume = static_cast<float>(v); }
    void setEnvVolumeValue(uint32_t v) { mEnvVolume = static_cast<float>(v); }
    void setVoiceVolumeValue(uint32_t v) { mVoiceVolume = static_cast<float>(v); }
    [[nodiscard]] uint32_t getSeVolumeValue() const { return static_cast<uint32_t>(mSeVolume); }
    [[nodiscard]] uint32_t getBgmVolumeValue() const { return static_cast<uint32_t>(mBgmVolume); }
    [[nodiscard]] uint32_t getEnvVolumeValue() const { return static_cast<uint32_t>(mEnvVolume); }
    [[nodiscard]] uint32_t getVoiceVolumeValue() const { return static_cast<uint32_t>(mVoiceVolume); }
    [[nodiscard]] static float getSeRatio();
    [[nodiscard]] static float getBgmRatio();
    [[nodiscard]] static float getEnvRatio();
    [[nodiscard]] static float getVoiceRatio();
    /// 20 log10(level / 127); -96 for level 0.
    [[nodiscard]] static float levelToDecibel(uint32_t level);

    // --- groups and scenes --------------------------------------------------------------

    void pauseSeGroup(rSoundRequest* r, intptr_t key, uint32_t group);
    void resumeSeGroup(rSoundRequest* r, intptr_t key, uint32_t group);
    void pauseSeGroupByKindA(rSoundRequest* r, intptr_t key, uint32_t group);
    void resumeSeGroupByKindA(rSoundRequest* r, intptr_t key, uint32_t group);
    void pauseSeGroupByKindB(rSoundRequest* r, intptr_t key, uint32_t group);
    void resumeSeGroupByKindB(rSoundRequest* r, intptr_t key, uint32_t group);
    void pauseStreamGroup(rSoundStreamRequest* r, intptr_t key, uint32_t group);
    void resumeStreamGroup(rSoundStreamRequest* r, intptr_t key, uint32_t group);

    void pauseAllSe();
    void pauseAllSe2() { pauseAllSe(); }
    void stopAllSe();
    void stopAllSeResources();
    void stopAllStreams();
    void pauseSeGroupAll(uint32_t group);
    void resumeSeGroupAll(uint32_t group);
    void pauseStreamGroupAll(uint32_t group);
    void resumeStreamGroupAll(uint32_t group);
    void pauseGameSound();
    void resumeGameSound();
    void pauseSeOnly();
    void resumeSeOnly();
    void pauseForCutScene();
    void resumeAfterCutScene();
    void pauseForSecretMission();
    void resumeAfterSecretMission();
    void pauseSeGroup1Stream2();
    void resumeSeGroup1Stream2();
    /// Pause screens: SE paused, BGM scene factor halved, EQ entry 10 unless time-slow.
    void pause();
    void resume();
    void pauseForPowerUp();
    void resumeFromPowerUp();

    // --- effects and listener -----------------------------------------------------------

    /// Keeps a reference to the reverb presets (null is ignored).
    void setReverb(rSoundReverb* reverb);
    /// Sends reverb preset `n` and keeps it in force; out of range is ignored.
    void selectReverb(int32_t n);
    void applyReverb();
    void setEq(rSoundEQ* eq);
    /// EQ preset `n` on its category: faded over `frames` or sent at once.
    void applyEq(int32_t n, bool fade, float frames);
    void stepEqFades();
    void updateListener();
    /// Makes listener n (0..3) the only active one; larger n does nothing.
    void setListener(uint32_t n);
    void resetListener() { setListener(0); }
    [[nodiscard]] uint32_t getListener() const;
    bool setListenerMatrix(const ZrMatrix44& matrix, uint32_t n);
    void setListenerPos(const ZrVector4& pos) { mListenPos = pos; }
    void setListenerDir(const ZrVector4& front, const ZrVector4& up) {
        mListenDir[0] = front;
        mListenDir[1] = up;
    }
    void setListenerParam(uint32_t a, uint32_t b) {
        mListenParam[0] = a;
        mListenParam[1] = b;
    }
    void onDefaultAngle51();
    void onDefaultAngle71();
    void setStreamLinkMax(uint32_t n);

    // --- state (order of the data model) -------------------------------------------------

    bool mEqActive[EQ_CATEGORY_NUM] = {};
    float mEqElapsed[EQ_CATEGORY_NUM] = {};
    float mEqLength[EQ_CATEGORY_NUM] = {};
    int32_t mEqPrevIndex[EQ_CATEGORY_NUM] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t mEqIndex[EQ_CATEGORY_NUM] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    EqBlock mEqCurrent[EQ_CATEGORY_NUM];
    float mEqIncrement[EQ_FLOAT_NUM][EQ_CATEGORY_NUM] = {};
    sSound* mpSound = nullptr;
    ZrVector4 mListenPos;
    ZrVector4 mListenDir[2];
    uint32_t mListenParam[2] = {};
    float mSeVolume = 1.0f;
    float mBgmVolume = 1.0f;
    float mSavedBgmSceneVolume = 1.0f;
    float mEnvVolume = 1.0f;
    float mVoiceVolume = 1.0f;
    float mSceneVolume[CATEGORY_NUM] = {1, 1, 1, 1};
    float mFocusVolume[CATEGORY_NUM] = {1, 1, 1, 1};
    rSoundReverb* mpReverb = nullptr;
    int32_t mReverbNo = -1;
    rSoundEQ* mpEq = nullptr;
    /// The room's SE generator (not owned): set while a room with one is live.
    uSeGenerator* mpSeGenerator = nullptr;

private:
    void init();
    /// The key a selector mode makes; `anyKeyInMode2` for the volume operations.
    static sSound::Key select(cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode,
                              bool anyKeyInMode2 = false);
    using ControlOp = void (sSound::*)(cResource*, int32_t, intptr_t, bool);
    /// Calls `op` of the engine with the key the selector mode makes.
    void forward(ControlOp op, cResource* resource, int32_t requestNo, intptr_t key, uint32_t mode);
    void setSeParams(const sSound::Key& key, const uint32_t* params, uint32_t count, float value);
    /// Calls `f` for every loaded SE bank; the system bank only when `withSystem`.
    template <class F>
    static void forEachSeBank(bool withSystem, F&& f);
    template <class F>
    static void forEachStreamBank(F&& f);
    void sendReverb(int32_t n);
    static void onDefaultAngle51Event(void* owner);
    static void onDefaultAngle71Event(void* owner);

    static sKaldoSound* spInstance;
};
