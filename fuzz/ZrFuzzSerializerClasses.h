#pragma once
// Classes the serializer fuzz targets load into: members of most property kinds
// in both forms and pointers that own nothing; the real engine classes the targets
// load onto as well; and a tracker of the objects a load creates, so that each run
// frees what nothing owns once the target is gone (whatever the graph looks like)
// and leak detection sees only what the code under test loses.

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrArray.h"
#include "engine/core/ZrCollisionUtil.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrDtiSelecter.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrTree.h"
#include "engine/core/ZrString.h"
#include "engine/core/ZrVariable.h"
#include "engine/core/ZrVector.h"
#include "engine/core/ZrWaveOscillator.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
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

/// The class objects made while it is installed in allocator slot 0 (where every record's
/// allocator index points in a fuzz target). An allocation of exactly a record's size tagged
/// with its id may still be a buffer of that class (an array's storage), so an object is told
/// by its first word: the virtual table of an object of that class made for comparison.
/// Everything is served by the default allocator.
class cFuzzObjectTracker : public ZrAllocator {
public:
    void install() { gZrAllocatorTable[0] = this; }
    void* allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) override {
        void* p = ZrAllocator::getDefault()->allocateEx(size, alignment, tag, userData);
        const ZrDTI* dti = tag && !mbProbing ? ZrDTI::from(tag) : nullptr;
        if (p && dti && dti->getSize() == size) mLive[p] = dti;
        return p;
    }
    void free(void* p) override {
        mLive.erase(p);
        ZrAllocator::getDefault()->free(p);
    }
    uint32_t getSize(void* p) override { return ZrAllocator::getDefault()->getSize(p); }

    /// Deletes every tracked object still alive. Call once the targets are gone. Owners go
    /// before what they may own: each round deletes the objects no other survivor links to
    /// (their destructors free what they own, which leaves the set), and only a ring of links
    /// is broken at an arbitrary object. Buffers are left to their owners.
    void sweep() {
        while (!mLive.empty()) {
            std::vector<ZrObject*> objects;
            for (const auto& [p, dti] : std::unordered_map<void*, const ZrDTI*>(mLive)) {
                if (isObject(p, dti)) objects.push_back(static_cast<ZrObject*>(p));
                else mLive.erase(p);
            }
            if (objects.empty()) break;
            std::unordered_map<const ZrObject*, bool> linked;
            for (ZrObject* o : objects) linkTargets(o, linked);
            std::vector<ZrObject*> free;
            for (ZrObject* o : objects)
                if (!linked.count(o)) free.push_back(o);
            if (free.empty()) free.push_back(objects.front());
            for (ZrObject* o : free) {
                // An earlier deletion of this round may have freed it already.
                if (!mLive.count(o)) continue;
                mLive.erase(o);
                delete o;
            }
        }
    }

private:
    /// Marks every object `o`'s "class" and "classref" properties hold, but for references
    /// (a node's parent link): they own nothing, and a child would otherwise look held by
    /// its parent and its parent by it.
    static void linkTargets(ZrObject* o, std::unordered_map<const ZrObject*, bool>& linked) {
        ZrPropertyList list;
        o->createProperty(&list);
        for (ZrProperty* e = list.getHead(); e; e = e->mpOlder) {
            if (e->mType != ZrProperty::TYPE_CLASS && e->mType != ZrProperty::TYPE_CLASSREF) continue;
            if (e->mAttr & ZrProperty::ATTR_REFERENCE) continue;
            const uint32_t count = e->isArray() ? e->getCount() : 1;
            for (uint32_t i = 0; i < count && i < 65536; ++i) {
                e->mIndex = i;
                if (const ZrObject* target = e->getObject(); target && target != o) linked[target] = true;
            }
        }
    }

    bool isObject(const void* p, const ZrDTI* dti) {
        auto it = mVtables.find(dti);
        if (it == mVtables.end()) {
            uintptr_t table = 0;
            if (dti->isCreatableFromFiles()) {
                mbProbing = true;
                if (ZrObject* probe = dti->newInstance()) {
                    std::memcpy(&table, static_cast<const void*>(probe), sizeof(table));
                    delete probe;
                }
                mbProbing = false;
            }
            it = mVtables.emplace(dti, table).first;
        }
        uintptr_t first = 0;
        std::memcpy(&first, p, sizeof(first));
        return it->second != 0 && first == it->second;
    }

    std::unordered_map<void*, const ZrDTI*> mLive;
    std::unordered_map<const ZrDTI*, uintptr_t> mVtables;
    bool mbProbing = false;
};

/// Real engine classes a load may target, chosen by a selector byte.
inline const ZrDTI* const kFuzzEngineTargets[] = {
    &ZrTree::DTI,          &ZrArray::DTI, &ZrCollisionUtil::ZrArrayEx::DTI, &ZrDtiSelecter::DTI,
    &ZrPropertyList::DTI,  &ZrCollisionUtil::ZrDtiObject::DTI, &ZrCollisionUtil::ZrList::DTI,
    &ZrCollisionUtil::ZrListElement::DTI,
};

/// An input whose first byte is below 8 (no document starts so) is loaded, from its second
/// byte on, onto a new object of the real engine class that byte picks; one that loads is
/// saved. The object goes, then whatever the load left that nothing owns. False, doing
/// nothing, for other inputs.
template <class Load, class Save>
bool zrFuzzLoadOntoEngineClass(const uint8_t* data, size_t size, Load load, Save save, cFuzzObjectTracker& tracker) {
    if (size == 0 || data[0] >= 8) return false;
    const size_t count = sizeof(kFuzzEngineTargets) / sizeof(kFuzzEngineTargets[0]);
    ZrObject* target = kFuzzEngineTargets[data[0] % count]->newInstance();
    ZR_FUZZ_CHECK(target != nullptr);
    if (load(std::string(reinterpret_cast<const char*>(data + 1), size - 1), target)) (void)save(target);
    delete target;
    tracker.sweep();
    return true;
}

// Each target defines the three records:
//   ZR_DTI_DEFINE(cFuzzBase, ZrObject, 0)
//   ZR_DTI_DEFINE(cFuzzLeaf, cFuzzBase, 0)
//   ZR_DTI_DEFINE(cFuzzNode, cFuzzBase, 0)
