#pragma once
// The run-time instances of a GUI layout's placed elements: the abstract
// instance base, the root, the placed group (`cGUIInstNull`) with its scissor
// mask and animation kinds, and the message and typed text instances. So far
// the classes, their type records and the property accessors the editor and
// the serialiser reach them by; placement, drawing and texts come with the GUI
// unit.
//
// Records: `cGUIInstance` is abstract (flag 1), `cGUIInstRoot` hidden (flag 2).

#include "engine/core/ZrObject.h"

#include <cstdint>

class cGUIInstance : public ZrObject {
    ZR_DTI_DECLARE(cGUIInstance)
    ~cGUIInstance() override = default;

    /// Page "Instance Property": "Visible" (bit 0, read), "Play" (bit 1, read), "Mouse
    /// Reaction" (bit 2).
    void createProperty(ZrPropertyList* list) override;

    uint32_t mFlag = 0;
};

class cGUIInstRoot : public cGUIInstance {
    ZR_DTI_DECLARE(cGUIInstRoot)
};

class cGUIInstNull : public cGUIInstance {
    ZR_DTI_DECLARE(cGUIInstNull)

    /// The instance's entries, then page "Null Property": the fields of the settings word
    /// ("DrawPass" bits 0-3, "DepthState" 4-7, "Alignment" 8-11, "ColorControl" 12-15,
    /// "ResolutionAdjust" 16-19, "ReferencePosition" bit 24, "ReferenceRotation" bit 25,
    /// "ReferenceScaleX", "ReferenceScaleY", "ReferenceScaleZ" bits 26-27, 28-29, 30-31),
    /// "PosZ", "SclX", "SclY", "RotationX" and "RotationY" (degrees), all read, and
    /// "AmbientColor" and "Saturation" (stored by their setters).
    void createProperty(ZrPropertyList* list) override;

    uint32_t mSetting = 0;         ///< the settings word
    float mPosZ = 0.0f;
    float mSclX = 1.0f;
    float mSclY = 1.0f;
    float mRotationX = 0.0f;       ///< radians
    float mRotationY = 0.0f;       ///< radians
    uint8_t mAmbientColor[4] = {}; ///< r, g, b, a
    float mSaturation = 0.0f;
};

class cGUIInstScissorMask : public cGUIInstNull {
    ZR_DTI_DECLARE(cGUIInstScissorMask)
};

class cGUIInstAnimation : public cGUIInstNull {
    ZR_DTI_DECLARE(cGUIInstAnimation)
};

class cGUIInstAnimVariable : public cGUIInstAnimation {
    ZR_DTI_DECLARE(cGUIInstAnimVariable)
};

class cGUIInstAnimControl : public cGUIInstAnimVariable {
    ZR_DTI_DECLARE(cGUIInstAnimControl)
};

class cGUIInstMessage : public cGUIInstNull {
    ZR_DTI_DECLARE(cGUIInstMessage)
};

class cGUIInstText : public cGUIInstMessage {
    ZR_DTI_DECLARE(cGUIInstText)
};
