#pragma once
// The game's model unit: every character, enemy and prop model of the game is
// one of these or derives from it. Screen-sequence schedules recognise it by its
// class name and exempt it from motion blur.

#include "engine/core/ZrVector.h"
#include "engine/model/uModel.h"

class uKaldoModel : public uModel {
    ZR_DTI_DECLARE(uKaldoModel)

    uKaldoModel() = default;
    /// Frees the value array.
    ~uKaldoModel() override;

    /// Sets the one shader vector the game gives every material of the model (load
    /// control darkens crowded rooms' enemies with it); the materials read it when drawn.
    void setMaterialVector(const ZrVector4& value) { mMaterialVector = value; }
    [[nodiscard]] const ZrVector4& getMaterialVector() const { return mMaterialVector; }

    /// The model's value array (sized and written through the game-state hub), allocated
    /// from the unit classes' allocator; `mModelValueNum` floats.
    float* mpModelValue = nullptr;
    uint32_t mModelValueNum = 0;

    /// The model id word (room scripts show or hide the models of one id).
    [[nodiscard]] uint32_t getModelId() const { return mModelId; }
    uint32_t mModelId = 0;

private:
    ZrVector4 mMaterialVector{1.0f, 1.0f, 1.0f, 1.0f};
};
