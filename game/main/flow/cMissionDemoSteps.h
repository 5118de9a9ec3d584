#pragma once
// The demo steps shared by the mission's begin and end demo areas: the
// per-scenario demo lists, the extra demo players a demo shows, and the step
// machine that requests a demo's players and archive, then its scene, one
// demo of the list after the other (step in byte 1 of the area's step word,
// demo index in byte 3).
//
// A demo whose scene cannot be requested ends the list (step 100); the area
// then makes its next-area request. Game thread.

#include <cstdint>
#include <string>

class cResource;

class cMissionDemoSteps {
public:
    static constexpr uint32_t EXTRA_NUM = 4;
    static constexpr uint32_t STEP_END = 100;

    /// One demo of a list: its archive and scene paths.
    struct cDemoEntry {
        std::string mArchive;
        std::string mScene;
    };

    /// `closing` selects the closing lists and the extras table without its first two rows.
    explicit cMissionDemoSteps(bool closing) : mClosing(closing) {}
    ~cMissionDemoSteps();
    cMissionDemoSteps(const cMissionDemoSteps&) = delete;
    cMissionDemoSteps& operator=(const cMissionDemoSteps&) = delete;

    /// Demo `index` of the list of `scenario` and `mission`; false past the list or without one.
    [[nodiscard]] bool getDemo(int32_t scenario, int32_t mission, uint32_t index, cDemoEntry& out) const;
    /// True when `scenario` and `mission` have a list.
    [[nodiscard]] bool hasList(int32_t scenario, int32_t mission) const;
    /// The archive and scene paths of demo id `id` ("m02_100s").
    static cDemoEntry makeDemo(const char* id);
    /// The demo player model of the mission ("pl006" ...).
    static const char* getDemoPlayerModel(int32_t scenario, int32_t mission);
    /// Requests the extra demo players of `archive` into the free slots; stops at a slot
    /// that already holds one, so a second call does nothing.
    void loadDemoExtras(const char* archive);
    /// One frame of the steps; the step word is the area's `mRno`. True once at step 100.
    bool step(uint32_t& rno, int32_t scenario, int32_t mission);
    /// Releases every archive of the current demo.
    void releaseDemo();

    cResource* mpDemoArc = nullptr;
    cResource* mpDemoScene = nullptr;
    int32_t mWaitCount = 0;
    cResource* mpDemoPlayerArc = nullptr;
    cResource* mpExtraArc[EXTRA_NUM] = {};
    cResource* mpDemoPlayerBaseArc = nullptr;
    cResource* mpExtraBaseArc[EXTRA_NUM] = {};

private:
    bool mClosing;
};
