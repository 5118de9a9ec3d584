#pragma once
// The achievement system: hands the achievements the player earns to the platform's
// achievement stats through the network system's achievement object.
//
// The save data reports an id (0-41) on every earning (`unlock`); the id is queued
// unless the platform already confirmed it, and each frame in which the achievement
// object is ready, `move` sends everything queued as one award list. The answer of each
// entry sets the id's confirmed bit. A failed start-up answer unregisters the listener,
// and the next `move` shuts the achievement service down.
//
// Threads: `unlock` from any thread (the queue is changed under the system lock);
// `move` on the game thread; the listener's answers on the thread that runs the
// platform's callbacks (the confirmed bits and the owner reference are atomic).

#include "engine/app/cSystem.h"
#include "engine/network/nAchievement.h"

#include <atomic>
#include <cstdint>

class sAchievement : public cSystem {
    ZR_DTI_DECLARE(sAchievement)

    /// The game's achievement ids, 0 to 41.
    static constexpr uint32_t ID_NUM = 42;
    /// The most ids the queue and one award list hold.
    static constexpr uint32_t QUEUE_MAX = 128;
    static constexpr int32_t REQUEST_NONE = 0;
    static constexpr int32_t REQUEST_SEND = 4;

    /// Publishes the instance.
    sAchievement();
    /// Unregisters the listener and shuts the achievement service down.
    ~sAchievement() override;

    /// The one instance, or null.
    [[nodiscard]] static sAchievement* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;

    /// Boots the achievement service, registers the listener with a newly made object and
    /// hands the platform identifiers to the stats client. Once, after construction.
    void start();
    /// Unregisters the listener.
    void stop();
    /// Queues an earned id for the platform unless it is confirmed already. Without the
    /// achievement object, for an id outside 0-41 or with a full queue, nothing is queued.
    void unlock(uint32_t id);
    /// Per frame: sends the queue when the achievement object is ready; shuts the
    /// service down once the listener was dropped and nothing is outstanding.
    void move() override;
    /// Sends the queue as one award list (even an empty one) when a send is requested.
    void flush();

    /// Whether the platform confirmed `id`.
    [[nodiscard]] bool isUnlocked(uint32_t id) const {
        return id < 64 && (mUnlockedBits[id / 32].load(std::memory_order_acquire) >> (id % 32) & 1u) != 0;
    }
    /// The platform identifier of game id `id`, null outside 0-41.
    [[nodiscard]] static const char* getPlatformName(uint32_t id);

    class Listener : public nNetwork::nAchievement::Listener {
    public:
        void onAnsInit(uint32_t, uint32_t, int32_t result) override;
        void onNtcAwardList(uint32_t user, uint32_t id, int32_t result) override;

        std::atomic<sAchievement*> mpOwner{nullptr}; ///< null while not registered
        /// The object it was registered with (its answers run while it lives).
        nNetwork::nAchievement::Object* mpObject = nullptr;
    };

    int32_t mRequestId = 0;
    int32_t mRequestState = REQUEST_NONE;
    float mProgress = 0.0f;
    Listener mListener;
    uint32_t mSendList[1 + QUEUE_MAX] = {}; ///< count, then ids
    uint32_t mQueue[1 + QUEUE_MAX] = {};    ///< count, then ids
    int32_t mUserIndex = 0;
    std::atomic<uint32_t> mUnlockedBits[2] = {}; ///< set by the answers (primary thread)
    uint32_t mDroppedNum = 0; ///< ids refused by a full queue

private:
    static sAchievement* spInstance;
};
