#include "engine/network/nAchievement.h"

#include "engine/core/ZrLog.h"
#include "engine/network/ZrNetMediator.h"
#include "platform/online/ZrPlatformOnline.h"

#include <utility>

namespace nNetwork::nAchievement {

namespace {
constexpr int32_t kResultFailed = -1;
} // namespace

Object::Object() : mpGate(std::make_shared<Gate>()) {
    mpGate->mpObject = this;
    const int32_t result = ZrPlatformOnline::requestStats() ? 0 : kResultFailed;
    // A failed start-up leaves the object busy for good: it takes no request.
    queueAnswer([result](Object& o) {
        if (result != 0) o.mState.store(STATE_BUSY, std::memory_order_release);
        for (Listener* l : o.mpListener)
            if (l) l->onAnsInit(0, 0, result);
    });
}

Object::~Object() {
    std::lock_guard<std::recursive_mutex> guard(mpGate->mLock);
    mpGate->mpObject = nullptr;
}

template <typename F> void Object::queueAnswer(F answer) {
    mState.store(STATE_BUSY, std::memory_order_release);
    std::shared_ptr<Gate> gate = mpGate;
    ZrPlatformOnline::queueCallback([gate, answer = std::move(answer)]() {
        std::lock_guard<std::recursive_mutex> guard(gate->mLock);
        if (!gate->mpObject) return;
        Object& o = *gate->mpObject;
        o.mState.store(STATE_READY, std::memory_order_release);
        answer(o);
    });
}

int32_t Object::setStat(uint32_t id) {
    const char* name = ZrNetMediator::getAchievementName(id);
    return name && ZrPlatformOnline::setAchievement(name) ? 0 : kResultFailed;
}

bool Object::start() {
    if (getState() != STATE_READY) {
        ZrLog::print("nAchievement: start refused, a request is outstanding\n");
        return false;
    }
    queueAnswer([](Object& o) {
        for (Listener* l : o.mpListener)
            if (l) l->onAnsStart(0);
    });
    return true;
}

bool Object::award(uint32_t user, uint32_t id) {
    if (getState() != STATE_READY) {
        ZrLog::print("nAchievement: award refused, a request is outstanding\n");
        return false;
    }
    queueAnswer([user, id](Object& o) {
        const int32_t result = setStat(id);
        for (Listener* l : o.mpListener)
            if (l) l->onAnsAward(user, id, result);
    });
    return true;
}

bool Object::awardList(uint32_t user, const uint32_t* list) {
    if (getState() != STATE_READY) {
        ZrLog::print("nAchievement: award list refused, a request is outstanding\n");
        return false;
    }
    if (!list || list[0] > LIST_MAX) {
        ZrLog::print("nAchievement: award list refused, bad count\n");
        return false;
    }
    // The answers come later: the list is copied now.
    std::shared_ptr<uint32_t[]> ids(new uint32_t[list[0] + 1]);
    for (uint32_t i = 0; i <= list[0]; ++i) ids[i] = list[i];
    queueAnswer([user, ids](Object& o) {
        for (uint32_t i = 1; i <= ids[0]; ++i) {
            const int32_t result = setStat(ids[i]);
            for (Listener* l : o.mpListener)
                if (l) l->onNtcAwardList(user, ids[i], result);
        }
    });
    return true;
}

bool Object::addListener(Listener* listener) {
    if (!listener) return false;
    std::lock_guard<std::recursive_mutex> guard(mpGate->mLock);
    for (Listener* l : mpListener)
        if (l == listener) return true;
    for (Listener*& l : mpListener) {
        if (!l) {
            l = listener;
            return true;
        }
    }
    return false;
}

void Object::removeListener(Listener* listener) {
    std::lock_guard<std::recursive_mutex> guard(mpGate->mLock);
    for (Listener*& l : mpListener)
        if (l == listener) l = nullptr;
}

} // namespace nNetwork::nAchievement
