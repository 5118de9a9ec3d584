#pragma once
// Classes the serializer fuzz targets load into: members of most property kinds
// in both forms, pointers that own nothing, and a registry of live objects so
// each run can free what the load created (whatever the graph looks like).

#include "engine/core/ZrObject.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"
#include "engine/core/ZrVariable.h"
#include "engine/core/ZrVector.h"
#include "engine/core/ZrWaveOscillator.h"

#include <cstdint>
#include <set>
#include <vector>

class cFuzzBase : public ZrObject {
    ZR_DTI_DECLARE(cFuzzBase)
    cFuzzBase() { live().insert(this); }
    ~cFuzzBase() override { live().erase(this); }
    cFuzzBase(const cFuzzBase&) = delete;
    cFuzzBase& operator=(const cFuzzBase&) = delete;

    /// Every object of these classes alive now.
    static std::set<cFuzzBase*>& live() {
        static std::set<cFuzzBase*> objects;
        return objects;
    }
    /// Deletes every live object made on the heap, except `keep`.
    static void freeAll(const cFuzzBase* keep) {
        const std::set<cFuzzBase*> snapshot = live();
        for (cFuzzBase* o : snapshot) {
            // Members of objects deleted in this loop have left the registry already.
            if (o == keep || !live().count(o) || o->mbEmbedded) continue;
            delete o;
        }
    }

    bool mbEmbedded = false;
};

class cFuzzLeaf : public cFuzzBase {
    ZR_DTI_DECLARE(cFuzzLeaf)
    void createProperty(ZrPropertyList* list) override {
        using P = ZrProperty;
        list->addField("mValue", P::TYPE_U32, 0, this, &mValue);
        list->addField("mName", P::TYPE_STRING, 0, this, &mName);
        list->addField("mpNode", P::TYPE_CLASSREF, 0, this, &mpNode);
        list->addField("mRange", P::TYPE_RANGEU16, 0, this, &mRange);
    }
    uint32_t mValue = 0;
    ZrString mName;
    ZrObject* mpNode = nullptr;
    uint32_t mRange = 0;
};

class cFuzzNode : public cFuzzBase {
    ZR_DTI_DECLARE(cFuzzNode)
    cFuzzNode() {
        for (cFuzzLeaf& l : mLeaves) l.mbEmbedded = true;
    }
    void createProperty(ZrPropertyList* list) override {
        using P = ZrProperty;
        list->addField("mFlag", P::TYPE_BOOL, 0, this, &mFlag);
        list->addField("mS8", P::TYPE_S8, 0, this, &mS8);
        list->addField("mU16", P::TYPE_U16, 0, this, &mU16);
        list->addField("mS64", P::TYPE_S64, 0, this, &mS64);
        list->addField("mF32", P::TYPE_F32, 0, this, &mF32);
        list->addField("mF64", P::TYPE_F64, 0, this, &mF64);
        list->addField("mColor", P::TYPE_COLOR, 0, this, &mColor);
        list->addField("mVector", P::TYPE_VECTOR4, 0, this, &mVector);
        list->addField("mMatrix", P::TYPE_MATRIX44, 0, this, &mMatrix);
        list->addField("mMatrix33", P::TYPE_MATRIX33, 0, this, mMatrix33);
        list->addField("mOsc", P::TYPE_OSCILLATOR, 0, this, &mOsc);
        list->addField("mVariable", P::TYPE_VARIABLE, 0, this, &mVariable);
        list->addField("mRect3d", P::TYPE_RECT3D_COLLISION, 0, this, mRect3d);
        list->addField("mInts", P::TYPE_S32, P::ATTR_ARRAY, this, mInts, 4);
        list->addField("mText", P::TYPE_STRING, 0, this, &mText);
        list->addField("mLeaves", P::TYPE_CLASS, P::ATTR_ARRAY, this, mLeaves, 2);
        list->addField("mpA", P::TYPE_CLASSREF, 0, this, &mpA);
        list->addField("mpRef", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpRef);
        list->addField("mpMany", P::TYPE_CLASSREF, P::ATTR_ARRAY, this, mpMany, 3);
        list->addField("mLink", P::TYPE_PROPERTY, 0, this, &mLink);
        ZrProperty e;
        e.mName = "mFloats";
        e.mType = P::TYPE_F32;
        e.mAttr = P::ATTR_ACCESSOR | P::ATTR_ARRAY;
        e.mpOwner = this;
        e.mpGetter = P::fn(+[](void* o, uint32_t i) { return static_cast<cFuzzNode*>(o)->mFloats[i]; });
        e.mpSetter = P::fn(+[](void* o, float v, uint32_t i) {
            auto& f = static_cast<cFuzzNode*>(o)->mFloats;
            if (i < f.size()) f[i] = v;
        });
        e.mpCountFunction = P::fn(+[](void* o) { return uint32_t(static_cast<cFuzzNode*>(o)->mFloats.size()); });
        e.mpResize = P::fn(+[](void* o, uint32_t n) { static_cast<cFuzzNode*>(o)->mFloats.resize(n); });
        list->addCopy(e);
        e.mName = "mpChild";
        e.mType = P::TYPE_CLASSREF;
        e.mAttr = P::ATTR_ACCESSOR;
        e.mpGetter = P::fn(+[](void* o) { return static_cast<cFuzzNode*>(o)->mpChild; });
        e.mpSetter = P::fn(+[](void* o, ZrObject* v) { static_cast<cFuzzNode*>(o)->mpChild = v; });
        e.mpCountFunction = nullptr;
        e.mpResize = nullptr;
        list->addCopy(e);
    }
    bool mFlag = false;
    int8_t mS8 = 0;
    uint16_t mU16 = 0;
    int64_t mS64 = 0;
    float mF32 = 0;
    double mF64 = 0;
    uint32_t mColor = 0;
    ZrVector4 mVector;
    ZrMatrix44 mMatrix;
    float mMatrix33[12] = {};
    ZrWaveOscillator mOsc;
    ZrVariable mVariable;
    float mRect3d[40] = {};
    int32_t mInts[4] = {};
    ZrString mText;
    cFuzzLeaf mLeaves[2];
    ZrObject* mpA = nullptr;
    ZrObject* mpRef = nullptr;
    ZrObject* mpMany[3] = {};
    ZrObject* mpChild = nullptr;
    ZrProperty mLink;
    std::vector<float> mFloats;
};

// Each target defines the three records:
//   ZR_DTI_DEFINE(cFuzzBase, ZrObject, 0)
//   ZR_DTI_DEFINE(cFuzzLeaf, cFuzzBase, 0)
//   ZR_DTI_DEFINE(cFuzzNode, cFuzzBase, 0)
