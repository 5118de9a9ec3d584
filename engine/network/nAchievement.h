#pragma once
// The achievement object of the network system: the game's way to the platform's
// achievement stats. `sNetwork::bootupAchievement` makes it and asks the platform for
// the player's stats; every request is answered later, through the listeners, from the
// platform's callback dispatch (`ZrPlatformOnline::runCallbacks`).
//
// One request at a time: the request state is 1 (ready) when nothing is outstanding and
// 0 while a request waits for its answer; `award` and `awardList` are refused with a
// warning while one is outstanding.
//
//   object->addListener(&listener);
//   ... listener.onAnsInit(...) arrives: object->start();
//   uint32_t list[1 + LIST_MAX] = {2, 5, 9};   // count, then ids
//   if (object->getState() == 1) object->awardList(0, list);
//   ... one listener.onNtcAwardList(user, id, result) per id (result 0: awarded)
//
// Threads: requests on the game thread; answers run on the thread that runs the
// platform's callbacks (the primary thread). An answer runs under the object's gate,
// which the listener changes and the destructor also take, so an object being shut
// down never sees an answer running, and later answers for it are dropped.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace nNetwork::nAchievement {

/// Receives the answers of the achievement object; a result of 0 means success.
class Listener {
public:
    virtual ~Listener() = default;
    virtual void onAnsInit(uint32_t, uint32_t, int32_t) {}
    virtual void onAnsStart(int32_t) {}
    virtual void onAnsInfo(uint32_t, uint32_t, bool, int32_t) {}
    virtual void onAnsAward(uint32_t, uint32_t, int32_t) {}
    virtual void onNtcInfoList(uint32_t, uint32_t, bool, int32_t) {}
    virtual void onNtcInfoListEnd(uint32_t) {}
    virtual void onNtcAwardList(uint32_t, uint32_t, int32_t) {}
};

class Object {
public:
    static constexpr uint32_t LISTENER_NUM = 16;
    /// The most ids one award list carries (the list is a count and then the ids).
    static constexpr uint32_t LIST_MAX = 128;
    static constexpr int32_t STATE_BUSY = 0;
    static constexpr int32_t STATE_READY = 1;

    /// Asks the platform for the player's stats; the start-up answer follows.
    Object();
    /// Answers still queued for this object are dropped.
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    [[nodiscard]] int32_t getState() const { return mState.load(std::memory_order_acquire); }

    /// Starts the service after a successful start-up answer. False while busy.
    bool start();
    /// Awards one id for `user`. False while busy.
    bool award(uint32_t user, uint32_t id);
    /// Awards the ids of `list` (count, then up to `LIST_MAX` ids) for `user`, one answer
    /// per id. False while busy, or for a null list or a count above `LIST_MAX`.
    bool awardList(uint32_t user, const uint32_t* list);

    /// False when `listener` is null or all 16 slots are taken; an already registered
    /// listener is accepted once.
    bool addListener(Listener* listener);
    void removeListener(Listener* listener);

private:
    /// Sets the platform's stat for game id `id`; the answer's result.
    static int32_t setStat(uint32_t id);
    /// Queues `answer` for the platform's callback dispatch; it runs only while this object
    /// lives, after which the object is ready again.
    template <typename F> void queueAnswer(F answer);

    /// What a queued answer holds of the object: the object while it lives, under a lock
    /// that listener answers run in (re-entrant: a listener may make requests and change
    /// the listeners from its answer).
    struct Gate {
        std::recursive_mutex mLock;
        Object* mpObject = nullptr;
    };

    std::atomic<int32_t> mState{STATE_BUSY};
    Listener* mpListener[LISTENER_NUM] = {};
    std::shared_ptr<Gate> mpGate;
};

} // namespace nNetwork::nAchievement
