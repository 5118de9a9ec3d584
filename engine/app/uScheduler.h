#pragma once
// The unit that plays a schedule (rScheduler.h): each frame it advances its
// frame by its speed, creates and keeps the units of its unit tracks on their
// move lines, binds the objects of its system and object tracks, and writes
// the values of its value tracks into properties of the bound objects.
//
//   uScheduler* s = new uScheduler;
//   sUnit::getInstance()->addUnit(line, s, 0);
//   s->setResource(schedule);     // holds its own reference; frame 0
//   s->setPause(false);           // from the next move on the frame advances
//
// Each track has a record: its definition (null once the track is disabled),
// a cursor with the key found last (the key search resumes there and starts
// again from key 0 only when time goes backwards), the bound object, and a
// copy of the target property's entry, looked up once per bound object and
// written through from then on. A value is written only in a frame in which
// the frame changed (or after `setPause` or a rebuild).
//
// The unit of a unit track is held through a weak pointer (cUnitWatch.h): the
// main system clears it once the unit has ended, long before the unit system
// deletes it, and the next move creates a new unit of the class.
//
// Threads: `move` runs in the move phase of the scheduler's line, on a job
// thread when the line is parallel. The unit-system calls it makes take that
// system's lock; its property writes into other objects take none.

#include "engine/app/cUnit.h"
#include "engine/app/cUnitWatch.h"
#include "engine/app/rScheduler.h"
#include "engine/core/ZrProperty.h"

#include <cstdint>

class uScheduler : public cUnit {
    ZR_DTI_DECLARE(uScheduler)

    /// One record per track definition.
    struct Track {
        const rScheduler::Track* mpDef = nullptr; ///< null: disabled
        uint32_t mCursor = 0;          ///< bits 0-7 the kind, bits 8 and up the current key
        ZrObject* mpObject = nullptr;  ///< the bound object (unit tracks: see `mpUnit`)
        cUnitWatch* mpUnit = nullptr;  ///< unit tracks: the weak pointer to the track's unit
        ZrProperty mEntry;             ///< the target property's entry (property tracks)

        uint32_t getKey() const { return mCursor >> 8; }
    };

    /// Frame 0, previous frame -1, speed 1, paused, looping, marker adjust on.
    uScheduler();
    /// Clears the tracks (ending their units unless told not to) and gives the schedule back.
    ~uScheduler() override;

    void createProperty(ZrPropertyList* list) override;
    void move() override;
    /// As `cUnit::die`; then, unless the fix bit is set, the tracks are cleared.
    void die() override;

    /// Holds `schedule` (null: none) in place of the one held; the frame becomes 0, the
    /// previous frame -1, the cut-scene and screen modes are decided and the tracks rebuilt.
    void setResource(rScheduler* schedule);
    rScheduler* getResource() const { return mpScheduler; }
    /// One record per track of the schedule; none without a schedule.
    void rebuildTracks();
    /// Ends the units of the unit tracks when the kill-units flag or `force` is set, then
    /// frees the records.
    void clearTracks(bool force);

    /// Stores `pause` when it changes, and makes the next move write the current frame again.
    bool setPause(bool pause);
    /// The frame truncated toward zero.
    uint32_t getFrame() const;
    /// Only while a schedule is held.
    void setFrame(uint32_t frame);
    float getFrameF() const { return mFrame; }
    void setFrameF(float frame) { mFrame = frame; }
    float getPrevFrame() const { return mPrevFrame; }
    /// The frame the next move reaches, truncated toward zero.
    uint32_t getNextFrame() const;
    /// The schedule's length; 0 without one.
    uint32_t getLength() const { return mpScheduler ? mpScheduler->getLength() : 0; }

    /// The unit of the `index`-th unit track, or null.
    cUnit* getTrackUnit(uint32_t index) const;
    /// Stores `unit` as the unit of the `index`-th unit track; nothing beyond the count.
    void setTrackUnit(cUnit* unit, uint32_t index);
    uint32_t getUnitTrackCount() const { return mUnitTrackNum; }
    /// Index among the unit tracks of the first one whose class is `dti` or derives from it
    /// and whose name is `name`; -1 when none.
    int32_t findTrack(const ZrDTI* dti, const char* name) const;

    /// The last marker at or before the frame; 0 before the first, without a schedule or
    /// without a marker track; 0xFFFFFFFF for a marker track without keys.
    uint32_t getMarkerNo() const;
    /// With markers: the frame becomes that of marker min(`no`, count - 1).
    void setMarkerNo(uint32_t no);
    /// The frame from the current marker's (the frame itself without markers).
    float getMarkerFrame() const;
    /// With markers: the frame becomes the current marker's plus `frame`, kept before the
    /// next marker (or the length) and not before the current one.
    void setMarkerFrame(float frame);

    uint32_t getTrackCount() const { return mTrackNum; }
    const Track* getTrack(uint32_t index) const { return index < mTrackNum ? &mpTracks[index] : nullptr; }
    /// The object of track `index` (the unit of a unit track); null beyond the count.
    ZrObject* getTrackObject(uint32_t index) const;

    float mSpeed = 1.0f;        ///< frames per frame of delta time
    bool mPause = true;         ///< while set the frame does not advance
    bool mLoop = true;          ///< wrap at the ends
    bool mFloorFrame = false;   ///< taken from the schedule every move
    bool mMarkerAdjust = true;  ///< a frame just before a marker is evaluated at its whole frame
    bool mbKillUnits = true;    ///< ending or destroying the scheduler ends its tracks' units
    bool mbDemoParent = false;
    bool mbDemoScheduler = false;
    bool mbScrParent = false;
    bool mbScrScheduler = false;

private:
    /// One unit track: its record and the weak pointer to its unit.
    struct UnitTrack {
        Track* mpTrack;
        cUnitWatch mWatch;
    };

    void runTracks(bool advanced);
    void evaluateTrack(Track& track, int32_t n, float f, float p);
    void runUnitTrack(Track& track);
    void runSystemTrack(Track& track);
    /// Looks up the track's property on `target` and keeps the entry; false when not found.
    bool bindEntry(Track& track, ZrObject* target);
    /// Marks a unit just created by a unit track.
    void markNewUnit(cUnit* unit) const;
    /// The marker track when it has keys, else null.
    const rScheduler::Track* getMarkers() const;

    uint32_t mTrackNum = 0;
    float mFrame = 0.0f;
    float mPrevFrame = -1.0f;
    Track* mpTracks = nullptr;
    UnitTrack* mpUnitTracks = nullptr;
    uint32_t mUnitTrackNum = 0;
    rScheduler* mpScheduler = nullptr;
};
