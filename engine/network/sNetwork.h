#pragma once
// The network system: one instance. So far its log and "LogLevel"; the rest
// stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).
//
// The network log is one object for the process: a level (3 at start) and a
// clock of milliseconds since start-up kept in 64 bits, advanced by the
// difference of two readings of the 32-bit millisecond clock taken modulo
// 2^32, so the clock's wrap every 49.7 days does not show. A message prints
// when its level is not above the log's, as "<name><s.mmm>" and the class and
// function names when given, then the text.
//
// Threads: the log may be used from any thread; its clock has its own lock.

#include "engine/app/cSystem.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace nNetwork::nAchievement {
class Object;
}

class sNetwork : public cSystem {
    ZR_DTI_DECLARE(sNetwork)

    /// The network log.
    class NetLog {
    public:
        explicit NetLog(const char* name);

        /// Adds the milliseconds since the last reading (modulo 2^32) to the clock.
        void update(uint32_t now);
        /// The milliseconds since start-up.
        [[nodiscard]] uint64_t getTime() const;
        /// Prints `text` when `level` is not above the log's level (signed); the header
        /// and, when given, "class::function: ". False when it was not printed.
        bool print(int32_t level, const char* className, const char* function, const char* text);
        /// The header text of the clock: "<name><seconds.milliseconds>".
        void formatHeader(char* out, size_t size) const;

        int32_t mLevel = 3;

    private:
        const char* mpName;
        mutable std::mutex mLock;
        uint64_t mElapsed = 0;
        uint32_t mLast = 0;
    };

    /// Publishes the instance.
    sNetwork();
    ~sNetwork() override;

    /// The one instance, or null.
    [[nodiscard]] static sNetwork* getInstance() { return spInstance; }
    /// The process's network log.
    [[nodiscard]] static NetLog& getLog();

    /// "LogLevel": the network log's level.
    void createProperty(ZrPropertyList* list) override;

    /// The per-frame step: no work yet.
    void move() override;

    /// Releases what the system holds: nothing yet.
    void clear() override;

    /// Adds the system's menu entries: none yet.
    void createMenu(ZrPropertyList* menu) override;

    /// Makes the achievement object (when there is none); it asks the platform for the
    /// user's stats and answers through its listeners.
    void bootupAchievement();
    /// Deletes the achievement object; its outstanding answers are dropped.
    void shutdownAchievement();
    /// The achievement object, null while the service is not booted.
    [[nodiscard]] nNetwork::nAchievement::Object* getAchievement() const { return mpAchievement.get(); }

private:
    std::unique_ptr<nNetwork::nAchievement::Object> mpAchievement;

    static sNetwork* spInstance;
};
