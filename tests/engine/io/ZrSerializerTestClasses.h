#pragma once
// Classes the serializer tests save and load. Their pointers do not own: tests
// delete the objects they made or loaded themselves.

#include "engine/core/ZrObject.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrShapeTypes.h"
#include "engine/core/ZrString.h"
#include "engine/core/ZrTime.h"
#include "engine/core/ZrVariable.h"
#include "engine/core/ZrVector.h"
#include "engine/core/ZrWaveOscillator.h"

#include <cstdint>
#include <string>
#include <vector>

/// A small leaf object.
class cSerItem : public ZrObject {
    ZR_DTI_DECLARE(cSerItem)
    void createProperty(ZrPropertyList* list) override;

    uint32_t mValue = 0;
    ZrString mName;
    cSerItem* mpOther = nullptr;
};

/// A class derived from the leaf, for class overrides and kind checks.
class cSerItemEx : public cSerItem {
    ZR_DTI_DECLARE(cSerItemEx)
    void createProperty(ZrPropertyList* list) override;

    float mExtra = 0;
};

/// One member of most value kinds, both property forms and the selection attributes.
class cSerHolder : public ZrObject {
    ZR_DTI_DECLARE(cSerHolder)
    void createProperty(ZrPropertyList* list) override;

    bool mFlag = false;
    int16_t mShort = 0;
    uint64_t mLong = 0;
    float mFloat = 0;
    double mDouble = 0;
    uint32_t mColor = 0;
    ZrVector3 mVector;
    float mMatrix33[12] = {};
    int32_t mInts[3] = {};
    ZrString mText;
    cSerItem mEmbedded;
    cSerItem* mpA = nullptr;
    cSerItem* mpB = nullptr;
    cSerItem* mpLater = nullptr;  ///< written as a reference only
    cSerItem* mpFull = nullptr;   ///< written in full
    cSerItem* mpNull = nullptr;
    std::vector<float> mFloats;   ///< an indexed member reached through functions
    uint32_t mSelected = 0;       ///< in the selection set
    uint32_t mNotStored = 0;
    uint32_t mNotBinary = 0;
    ZrProperty mLink;             ///< a "property" value naming a member of another object
};

/// A member of a custom property type ("sertest"), described by two texts.
class cSerCustom : public ZrObject {
    ZR_DTI_DECLARE(cSerCustom)
    void createProperty(ZrPropertyList* list) override;

    struct Value {
        ZrString mType;
        ZrString mPath;
    };
    Value mValue;
    uint32_t mAfter = 0;
};

/// One member of each value type that both forms write as plain numbers.
class cSerValues : public ZrObject {
    ZR_DTI_DECLARE(cSerValues)
    void createProperty(ZrPropertyList* list) override;

    /// Gives each member the words 0.25, 0.5, ... (integers 1, 2, ... for the integer
    /// types), offset by its position, stored through its entry.
    void fill();
    /// The names of the members whose values differ from `other`'s.
    std::vector<std::string> differences(cSerValues& other);

    /// The value types held, one member each, named after the type.
    static const uint16_t TYPES[];
    static const uint32_t TYPE_NUM;
    alignas(16) uint8_t mStore[48][ZrProperty::VALUE_MAX] = {};
};

/// Members of the value types the XML form writes in their own terms.
class cSerSpecial : public ZrObject {
    ZR_DTI_DECLARE(cSerSpecial)
    void createProperty(ZrPropertyList* list) override;

    ZrTime mTime;
    ZrVariable mVariable;
    ZrWaveOscillator mOsc;
    ZrRect3DXZ mRectXZ;
    ZrRect3DCollision mRect;
    float mLine[8] = {};
};

/// A "mpRoot" link that takes any class: saved under the name of a class whose link takes
/// only tree nodes, it makes a file that hands that class an object it cannot hold.
class cSerLoose : public ZrObject {
    ZR_DTI_DECLARE(cSerLoose)
    ~cSerLoose() override { delete mpRoot; }
    void createProperty(ZrPropertyList* list) override;

    ZrObject* mpRoot = nullptr;
};
