#pragma once
// One resource an area requests and holds: the reference, whether it was asked
// for, and the wait for its loaded bit.
//
//   cFlowRef mArc;
//   if (!mArc.isRequested()) mArc.request(&rArchive::DTI, "rom\\system\\kaldo_cmn", 2);
//   if (!mArc.isReady("aKaldo")) return false;   // waits for the loaded bit
//
// A load that fails (state bit 0x10), or a request the resource system refuses,
// would otherwise keep the area waiting for ever: it prints one line naming the
// area and the path, drops the resource and counts as done, so the step goes on
// as for a missing optional file.
//
// Threads: the game thread; the loads run on the resource loader thread.

#include <cstdint>

class ZrDTI;
class cResource;

class cFlowRef {
public:
    cFlowRef() = default;
    ~cFlowRef() { release(); }
    cFlowRef(const cFlowRef&) = delete;
    cFlowRef& operator=(const cFlowRef&) = delete;

    /// Asks the game's resource system for the resource (flags 1 at once, 2 in the
    /// background); remembers the request even when nothing came back.
    void request(const ZrDTI* dti, const char* path, uint32_t flags);
    /// True once the resource has loaded, or once its load failed or was refused (one
    /// line "<area>: can't load <path>", the resource dropped). False before any request.
    [[nodiscard]] bool isReady(const char* areaName);
    /// Drops the reference, first marking a load still under way to be cancelled; forgets
    /// the request.
    void release();
    /// Holds `resource` as a request already answered; the caller's reference passes to
    /// this holder. Null is a request that gave nothing.
    void set(cResource* resource);
    /// Forgets the reference without releasing it (the caller took it over).
    [[nodiscard]] cResource* take();

    [[nodiscard]] bool isRequested() const { return mbRequested; }
    [[nodiscard]] cResource* get() const { return mpResource; }

private:
    cResource* mpResource = nullptr;
    const char* mpPath = "";
    bool mbRequested = false;
    bool mbReported = false;
};
