#pragma once
// The game's main system: the main system the application's game thread
// creates through this class's type record. Its constructor creates the
// game's systems, its `move` is the game's whole frame (the hub's pre-frame
// requests, the main system's timing step, then every system in a fixed
// order), and its destructor deletes the systems before the main system's part
// stops the job threads.
//
// Threads: game thread.

#include "engine/app/sMain.h"

class sMediator;

class sKaldoMain : public sMain {
    ZR_DTI_DECLARE(sKaldoMain)

    /// Makes the shared allocators thread-safe and creates the game's systems.
    sKaldoMain();
    /// Deletes the game's systems.
    ~sKaldoMain() override;

    [[nodiscard]] static sKaldoMain* getInstance() { return spInstance; }

    /// One frame of the game.
    void move() override;

    sMediator* mpMediator = nullptr;

private:
    static sKaldoMain* spInstance;
};
