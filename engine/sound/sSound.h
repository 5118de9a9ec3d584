#pragma once
// The engine sound system, in its least headless form: the voices, command
// rings, listeners, category volumes and output settings that the game's sound
// front end drives, with nothing played. It keeps the shape the front end
// relies on:
//
//   - 128 sound-effect (SE) voices and 8 stream voices, each addressed by the
//     request key (request resource, request number, third key), where a null
//     resource, -1 or -1 match anything;
//   - requests, stops, pauses, resumes and voice parameters are posted into two
//     locked command rings (SE and stream); a full ring drops the command;
//     `move` (the per-frame step) drains both rings and then calls the voice
//     callback of every sounding voice that has one;
//   - queries (`findSe`, `findStream`) and `stopStreamWait` act on the voices
//     at once.
//
//   sSound* s = sSound::getInstance();
//   s->requestSeWithoutPos(table, 12, -1, nullptr, nullptr);
//   s->move();                                 // the request takes a voice
//   s->findSe(table, 12, -1);                  // 1: playing
//
// Headless voices have no length: a voice plays from its request until it is
// stopped or the system is reset. A request takes a voice only when its
// resource holds a request of that number (an "srqr" table for SE, an "stqr"
// table for streams) and a voice of the kind is free.
//
// The third key is as wide as a pointer: callers pass unit pointers in it.
//
// Threads: requests, queries and settings on the game thread; the rings and
// the voices are guarded by the system's lock so that a later update thread
// may drain them.

#include "engine/app/cSystem.h"
#include "engine/core/ZrVector.h"

#include <cstdint>
#include <mutex>
#include <vector>

class cResource;
class cUnit;

class sSound : public cSystem {
    ZR_DTI_DECLARE(sSound)

    static constexpr uint32_t SE_VOICE_NUM = 128;
    static constexpr uint32_t STREAM_VOICE_NUM = 8;
    static constexpr uint32_t LISTENER_NUM = 4;
    static constexpr uint32_t CATEGORY_NUM = 4;     ///< SE, BGM, ENV, VOICE
    static constexpr uint32_t VOICE_PARAM_NUM = 48; ///< voice parameters 0..47
    static constexpr uint32_t SE_ENTRY_DEFAULT = 128;
    static constexpr uint32_t STREAM_ENTRY_DEFAULT = 32;
    static constexpr float CATEGORY_VOLUME_MAX = 1.9953f;
    /// The pitch value that restores a voice's base pitch.
    static constexpr int32_t PITCH_RESTORE = -2401;
    /// The effect blocks the output device takes: kind 0 reverb (72 bytes), 1 EQ (68 bytes).
    static constexpr uint32_t EFFECT_BLOCK_MAX = 72;
    static constexpr uint32_t EQ_CATEGORY_NUM = 9;

    enum Category : uint32_t { CATEGORY_SE, CATEGORY_BGM, CATEGORY_ENV, CATEGORY_VOICE };
    enum VoiceKind : uint32_t { KIND_SE, KIND_STREAM };
    /// Voice states as the queries report them.
    enum VoiceState : uint32_t { STATE_NONE = 0, STATE_PLAY = 1, STATE_PAUSE = 2 };

    /// A request's position and two further words (20 bytes).
    struct Param {
        float x = 0, y = 0, z = 0;
        uint32_t mWord0 = 0, mWord1 = 0;
    };
    static_assert(sizeof(Param) == 20);

    /// A request key; null, -1 and -1 match anything.
    struct Key {
        cResource* mpResource = nullptr;
        int32_t mRequestNo = -1;
        intptr_t mKey = -1;
        [[nodiscard]] bool matches(const cResource* resource, int32_t requestNo, intptr_t key) const {
            return (!mpResource || mpResource == resource) && (mRequestNo < 0 || mRequestNo == requestNo) &&
                   (mKey == -1 || mKey == key);
        }
    };

    class Voice;
    /// Called for a sounding voice once per update with the data word of its request.
    using Callback = void (*)(Voice* voice, void* data);

    /// One voice, as a request's callback sees it.
    class Voice {
    public:
        [[nodiscard]] VoiceKind getKind() const { return mKind; }
        [[nodiscard]] VoiceState getState() const { return mState; }
        /// The request resource: an SE table for SE voices, the stream table for streams.
        [[nodiscard]] cResource* getResource() const { return mpResource; }
        [[nodiscard]] int32_t getRequestNo() const { return mRequestNo; }
        [[nodiscard]] intptr_t getKey() const { return mKey; }
        /// The stream table of a stream voice; null for SE voices.
        [[nodiscard]] cResource* getStreamResource() const { return mKind == KIND_STREAM ? mpResource : nullptr; }
        /// The position: the request's, or the attached unit's world position.
        [[nodiscard]] ZrVector3 getPosition() const;
        /// Request parameter n (0..15): the request entry's user value n; 0 beyond.
        [[nodiscard]] int32_t getRequestParam(uint32_t n) const;
        /// Pitch in cents, -2400..2400; `PITCH_RESTORE` gives back the base pitch (0 here).
        void setPitch(int32_t cents);
        [[nodiscard]] int32_t getPitch() const { return mPitch; }
        /// A linear factor on every output of the voice.
        void setOcclusionVolume(float volume) { mOcclusionVolume = volume; }
        [[nodiscard]] float getOcclusionVolume() const { return mOcclusionVolume; }
        /// The last value set for voice parameter n (0 when never set or beyond the table).
        [[nodiscard]] float getParam(uint32_t n) const { return n < VOICE_PARAM_NUM ? mParam[n] : 0.0f; }
        [[nodiscard]] cUnit* getUnit() const { return mpUnit; }
        [[nodiscard]] int32_t getJoint() const { return mJoint; }

    private:
        friend class sSound;
        VoiceKind mKind = KIND_SE;
        VoiceState mState = STATE_NONE;
        cResource* mpResource = nullptr;
        const uint8_t* mpRequest = nullptr; ///< the request record in the table's image
        int32_t mRequestNo = -1;
        intptr_t mKey = -1;
        Param mParamRecord;
        cUnit* mpUnit = nullptr;
        int32_t mJoint = -1;
        Callback mpCallback = nullptr;
        void* mpCallbackData = nullptr;
        int32_t mPitch = 0;
        float mOcclusionVolume = 1.0f;
        float mParam[VOICE_PARAM_NUM] = {};
    };

    sSound();
    /// Stops every voice; the resources the voices and queued requests hold are released.
    ~sSound() override;

    [[nodiscard]] static sSound* getInstance() { return spInstance; }

    /// The per-frame step: drains both rings, then calls the sounding voices' callbacks.
    void move() override;
    /// Stops every voice and empties both rings. Voices and queued requests hold one
    /// reference to their request resource each, given back here or when they stop.
    virtual void reset();

    // --- requests (posted; false when the ring is full) ------------------------------

    bool requestSe(cResource* resource, int32_t requestNo, intptr_t key, const Param& param, Callback callback,
                   void* data);
    bool requestSeWithoutPos(cResource* resource, int32_t requestNo, intptr_t key, Callback callback, void* data);
    /// Played at a unit: its world position each update (`joint` -1 the unit itself).
    bool requestSeAtUnit(cResource* resource, int32_t requestNo, intptr_t key, cUnit* unit, int32_t joint,
                         Callback callback, void* data);
    bool requestStream(cResource* resource, int32_t requestNo, intptr_t key, const Param& param, Callback callback,
                       void* data);
    bool requestStreamAtUnit(cResource* resource, int32_t requestNo, intptr_t key, cUnit* unit, int32_t joint,
                             Callback callback, void* data);

    // --- voice control (posted) ------------------------------------------------------

    void stopSe(cResource* resource, int32_t requestNo, intptr_t key, bool followLinks);
    /// Stops the matching SE voices and every SE voice attached to the unit `key` names.
    void stopSeOnUnit(cResource* resource, int32_t requestNo, intptr_t key, bool followLinks);
    void pauseSe(cResource* resource, int32_t requestNo, intptr_t key, bool followLinks);
    void resumeSe(cResource* resource, int32_t requestNo, intptr_t key, bool followLinks);
    void stopStream(cResource* resource, int32_t requestNo, intptr_t key, bool followLinks);
    void pauseStream(cResource* resource, int32_t requestNo, intptr_t key, bool followLinks);
    void resumeStream(cResource* resource, int32_t requestNo, intptr_t key, bool followLinks);
    /// Stops the matching stream voices at once and waits, 1 ms at a time, until each is
    /// idle (headless voices are idle as soon as they stop, so it never sleeps).
    void stopStreamWait(cResource* resource, int32_t requestNo, intptr_t key, bool followLinks);
    /// Voice parameter `n` of the matching SE voices; with `decibel` the value is converted
    /// from decibels (-96 or less gives 0).
    void setSeParam(const Key& key, uint32_t n, float value, bool decibel);
    void setStreamParam(const Key& key, uint32_t n, float value, bool decibel);

    // --- queries (at once) -----------------------------------------------------------

    /// The state of the first matching SE voice (0 none, 1 playing, 2 paused).
    [[nodiscard]] uint32_t findSe(const cResource* resource, int32_t requestNo, intptr_t key);
    [[nodiscard]] uint32_t findStream(const cResource* resource, int32_t requestNo, intptr_t key);
    /// Sounding voices of a kind (playing or paused).
    [[nodiscard]] uint32_t countVoices(VoiceKind kind);
    [[nodiscard]] Voice& getSeVoice(uint32_t i) { return mSeVoice[i % SE_VOICE_NUM]; }
    [[nodiscard]] Voice& getStreamVoice(uint32_t i) { return mStreamVoice[i % STREAM_VOICE_NUM]; }

    // --- mixing and output -----------------------------------------------------------

    /// Linear, clamped to 0..1.9953; categories beyond VOICE are ignored.
    void setCategoryVolume(uint32_t category, float volume);
    [[nodiscard]] float getCategoryVolume(uint32_t category) const;
    /// Hands an effect block to the output device (kind word first: 0 reverb, 1 EQ).
    /// Blocks of another size or kind are refused.
    bool setEffectParam(const void* block, uint32_t size);
    /// The last EQ block sent for EQ category `c` (0..8), the last reverb block; null when none.
    [[nodiscard]] const uint8_t* getLastEqBlock(uint32_t c) const;
    [[nodiscard]] const uint8_t* getLastReverbBlock() const;
    [[nodiscard]] uint32_t getEffectBlockCount() const { return mEffectBlockCount; }

    // --- listeners -------------------------------------------------------------------

    /// False for n beyond the four listeners.
    bool setListenerMatrix(const ZrMatrix44& matrix, uint32_t n);
    /// Every enabled listener takes the matrix.
    bool setActiveListenerMatrix(const ZrMatrix44& matrix);
    /// The enable mask never becomes 0: switching off the last listener is refused.
    void setListenerEnable(uint32_t n, bool on);
    [[nodiscard]] bool isListenerEnable(uint32_t n) const { return n < LISTENER_NUM && (mListenerMask >> n) & 1; }
    [[nodiscard]] const ZrMatrix44& getListenerMatrix(uint32_t n) const { return mListener[n % LISTENER_NUM]; }
    [[nodiscard]] ZrVector3 getListenerPosition() const { return mListener[0].translation(); }

    // --- settings --------------------------------------------------------------------

    /// Front 0..89.9 and surround 90..179.9 degrees; out of range values are clamped.
    void setSpeakerAngle51(float front, float surround);
    void setSpeakerAngle71(float front, float surround, float enhance);
    void setLFEGain(float decibel) { mLFEGain = decibel; }
    /// Capacity of the SE ring in commands (at least 1); queued commands are dropped.
    void setSeEntryNum(uint32_t n);
    void setLimiterEnable(bool on) { mbLimiter = on; }
    void setDecryption(bool on, uint32_t key) {
        mbDecryption = on;
        mDecryptionKey = key;
    }

    float mSpeakerAngle51[2] = {30.0f, 110.0f};
    float mSpeakerAngle71[3] = {30.0f, 110.0f, 149.99998f};
    float mLFEGain = 0.0f;
    bool mIsPanDepthMinus3dB = false;
    uint32_t StreamLinkMax = 7;
    uint32_t SeEntryNum = SE_ENTRY_DEFAULT;
    uint32_t StreamEntryNum = STREAM_ENTRY_DEFAULT;
    bool mbLimiter = false;
    bool mbDecryption = false;
    uint32_t mDecryptionKey = 0;
    /// Commands dropped because a ring was full.
    uint32_t mDroppedCommands = 0;

private:
    enum CommandKind : uint8_t { CMD_PLAY, CMD_STOP, CMD_STOP_ON_UNIT, CMD_PAUSE, CMD_RESUME, CMD_PARAM };
    struct Command {
        CommandKind mKind;
        VoiceKind mVoiceKind;
        Key mKey;
        Param mParam;
        cUnit* mpUnit;
        int32_t mJoint;
        Callback mpCallback;
        void* mpData;
        uint32_t mParamNo;
        float mValue;
    };
    struct Ring {
        std::vector<Command> mCommands;
        uint32_t mCapacity = 0;
    };

    bool post(const Command& command);
    bool postPlay(VoiceKind voices, const Key& key, const Param& param, cUnit* unit, int32_t joint, Callback callback,
                  void* data);
    bool postControl(CommandKind kind, VoiceKind voices, cResource* resource, int32_t requestNo, intptr_t key);
    static void releaseCommand(const Command& command);
    static void freeVoice(Voice& voice);
    void execute(const Command& command);
    void play(const Command& command);
    Voice* voices(VoiceKind kind, uint32_t* count);
    /// The request record of `number` in a table of the voice kind, or null.
    static const uint8_t* findRequestRecord(VoiceKind kind, cResource* resource, int32_t number);

    static sSound* spInstance;

    std::mutex mRingLock;
    Ring mRing[2]; ///< by voice kind
    Voice mSeVoice[SE_VOICE_NUM];
    Voice mStreamVoice[STREAM_VOICE_NUM];
    float mCategoryVolume[CATEGORY_NUM] = {1, 1, 1, 1};
    ZrMatrix44 mListener[LISTENER_NUM];
    uint32_t mListenerMask = 1;
    alignas(4) uint8_t mEqBlock[EQ_CATEGORY_NUM][EFFECT_BLOCK_MAX] = {};
    bool mbEqBlock[EQ_CATEGORY_NUM] = {};
    alignas(4) uint8_t mReverbBlock[EFFECT_BLOCK_MAX] = {};
    bool mbReverbBlock = false;
    uint32_t mEffectBlockCount = 0;
};
