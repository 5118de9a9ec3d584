#pragma once
// The template objects of a GUI layout: one object per record of a layout's
// object tree, under a `cGUIObjRoot`. So far the
// classes with their type records and the property accessors the editor and
// the serialiser reach them by; placement, animation and drawing come with
// the GUI layouts.
//
// Records: `cGUIObject` and `cGUIObj2D` are abstract (flag 1); the root and
// the child animation root are hidden from development lists (flag 2).

#include "engine/core/ZrObject.h"

#include <cstdint>

class cGUIObject : public ZrObject {
    ZR_DTI_DECLARE(cGUIObject)
    ~cGUIObject() override = default;

    /// Bits of `mFlag`.
    enum Flag : uint32_t {
        FLAG_VISIBLE = 0x1,
        FLAG_LOOP = 0x4,
        FLAG_FIX_FRAME = 0x8,
    };

    /// Page "Object Property": "Visible" (read), "Loop", "FixFrame", "Priority" (read),
    /// "LoopStartFrame".
    void createProperty(ZrPropertyList* list) override;

    uint32_t mFlag = 0;
    uint16_t mPriority = 0;
    uint16_t mLoopStartFrame = 0;
};

class cGUIObjRoot : public cGUIObject {
    ZR_DTI_DECLARE(cGUIObjRoot)
};

/// Scales and offsets the colours of its subtree, or switches it to saturation.
class cGUIObjColorAdjust : public cGUIObject {
    ZR_DTI_DECLARE(cGUIObjColorAdjust)

    /// The object's entries, then "AmbientColor" and "Saturation" (stored by their setters).
    void createProperty(ZrPropertyList* list) override;

    uint8_t mAmbientColor[4] = {}; ///< r, g, b, a
    float mSaturation = 0.0f;
};

class cGUIObj2D : public cGUIObject {
    ZR_DTI_DECLARE(cGUIObj2D)
    ~cGUIObj2D() override = default;
};

class cGUIObjScissorMask : public cGUIObj2D {
    ZR_DTI_DECLARE(cGUIObjScissorMask)
};

class cGUIObjNull : public cGUIObj2D {
    ZR_DTI_DECLARE(cGUIObjNull)

    /// The object's entries, then "SclX" and "SclY" (read).
    void createProperty(ZrPropertyList* list) override;

    float mSclX = 1.0f;
    float mSclY = 1.0f;
};

class cGUIObjChildAnimationRoot : public cGUIObjNull {
    ZR_DTI_DECLARE(cGUIObjChildAnimationRoot)
};

class cGUIObjPolygon : public cGUIObj2D {
    ZR_DTI_DECLARE(cGUIObjPolygon)
};

class cGUIObjTexture : public cGUIObjPolygon {
    ZR_DTI_DECLARE(cGUIObjTexture)
};

class cGUIObjTextureSet : public cGUIObjTexture {
    ZR_DTI_DECLARE(cGUIObjTextureSet)
};

class cGUIObjMessage : public cGUIObj2D {
    ZR_DTI_DECLARE(cGUIObjMessage)

    /// The object's entries, then "Font" and "FontFilter1" (read).
    void createProperty(ZrPropertyList* list) override;

    uint32_t mFont = 0;        ///< font number
    uint32_t mFontFilter[2] = {}; ///< the first and second font filter
};

class cGUIObjText : public cGUIObjMessage {
    ZR_DTI_DECLARE(cGUIObjText)
};
