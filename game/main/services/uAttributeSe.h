#pragma once
// A scene unit that plays surface-attribute sound effects at the joints of a
// target model: for a joint, an entry of its attribute sound table
// (`rAttributeSe`) and the surface attribute touched, it requests the entry's
// sound for that attribute at the joint's world position. Its own requests
// carry the unit as their third key, so `sKaldoSound::stopSe` in selector mode
// 2 stops them together. It does nothing by itself each frame.
//
// Threads: the game thread.

#include "engine/app/cUnit.h"

#include <cstdint>

class rAttributeSe;
class uModel;

class uAttributeSe : public cUnit {
    ZR_DTI_DECLARE(uAttributeSe)

    uAttributeSe() = default;
    /// Releases the table when one is held.
    ~uAttributeSe() override;

    /// The unit's entries, then "mpTarModel" (class reference) and "mpAttributeSe" (resource).
    void createProperty(ZrPropertyList* list) override;

    /// Stores both as given; the caller hands over one reference of `table`.
    void set(uModel* model, rAttributeSe* table);
    /// Requests entry `entry`'s sound for `attribute` at joint `joint` of the target model.
    /// False without a model, a table, the entry's bank, the joint or the sound system.
    bool play(uint8_t joint, uint32_t entry, uint32_t attribute);

    uModel* mpTarModel = nullptr;
    rAttributeSe* mpAttributeSe = nullptr;
};
