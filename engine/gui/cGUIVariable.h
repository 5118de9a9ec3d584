#pragma once
// A value the GUI binds to its objects' parameters. `cGUIVariable` is abstract:
// never created by name. The integer and float variables keep a value with its
// initial value and bounds; so far their classes, records and the property
// routines the editor and the serialiser reach them by.

#include "engine/core/ZrObject.h"

#include <cstdint>

class cGUIVariable : public ZrObject {
    ZR_DTI_DECLARE(cGUIVariable)

    cGUIVariable() = default;
};

class cGUIVarInt : public cGUIVariable {
    ZR_DTI_DECLARE(cGUIVarInt)

    /// "InitValue" and "MaxValue": their setters store the value as it is, without
    /// clamping or notification.
    void createProperty(ZrPropertyList* list) override;

    int32_t mValue = 0;
    int32_t mInitValue = 0;
    int32_t mMaxValue = 0;
};

class cGUIVarFloat : public cGUIVariable {
    ZR_DTI_DECLARE(cGUIVarFloat)

    /// "Value" (read), "InitValue", "MaxValue" and "MinValue": the setters store the value
    /// as it is, without clamping or notification.
    void createProperty(ZrPropertyList* list) override;

    float mValue = 0.0f;
    float mInitValue = 0.0f;
    float mMaxValue = 0.0f;
    float mMinValue = 0.0f;
};
