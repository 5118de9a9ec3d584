#pragma once
// Weak pointers to units.
//
// Code that keeps a pointer to a unit it does not own (a target, the unit a
// screen follows) embeds a `cUnitWatch` and reads the pointer through it. Every
// node is registered in one global list from its construction to its
// destruction; once a frame, at the end of the main system's timing step, the
// list checks every node and clears the pointer of each whose unit is no longer
// alive. During the frame a watched pointer is therefore null or points to a
// unit in state 1 or 2; the unit system deletes ended units two move passes
// after `cUnit::die`, long after the check has dropped them.
//
//   class cTargetting {
//       cUnitWatch mTarget;                 // registers itself
//   };
//   mTarget.mpUnit = enemy;                 // game thread
//   if (cUnit* t = mTarget.mpUnit) ...      // null once the enemy has ended
//
// Threads: nodes may be built and destroyed on any thread (the list's lock
// guards the links); the pointer is written by its owner and cleared by the
// check, both on the game thread.

#include "engine/core/ZrCriticalSection.h"

class cUnit;

class cUnitWatch {
public:
    /// Clears the links and the pointer, then joins the global list.
    cUnitWatch();
    /// Leaves the global list.
    virtual ~cUnitWatch();
    cUnitWatch(const cUnitWatch&) = delete;
    cUnitWatch& operator=(const cUnitWatch&) = delete;

    /// Clears the pointer when the unit's state is neither 1 nor 2.
    virtual void check();

    cUnitWatch* mpNext = nullptr; ///< toward the tail
    cUnitWatch* mpPrev = nullptr; ///< toward the head
    cUnit* mpUnit = nullptr;      ///< the watched unit, or null
};

/// The one list of every watch node, in registration order.
class cUnitWatchList {
public:
    /// The global list; it lives until the program exits.
    static cUnitWatchList& get();

    /// Appends `node` at the tail.
    void add(cUnitWatch* node);
    /// Unlinks `node`, fixing its neighbours, the head and the tail; its own links stay.
    void remove(cUnitWatch* node);
    /// Checks every node from head to tail. Game thread, once a frame.
    void checkAll();

    cUnitWatch* getHead() const { return mpHead; }
    cUnitWatch* getTail() const { return mpTail; }

private:
    cUnitWatch* mpHead = nullptr;
    cUnitWatch* mpTail = nullptr;
    ZrCriticalSection mLock;
};
