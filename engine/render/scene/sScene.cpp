#include "engine/render/scene/sScene.h"

#include "engine/app/cUnit.h"
#include "engine/app/sApp.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/grass/uGrassWind.h"
#include "engine/render/light/uLight.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

ZR_DTI_DEFINE(sScene, cSystem, 0)

sScene* sScene::spInstance = nullptr;

namespace {

constexpr uint32_t kTreeIndexMask = 0xF;

bool boxCornersEqual(const ZrAABB& a, const ZrAABB& b) {
    return a.minpos.x == b.minpos.x && a.minpos.y == b.minpos.y && a.minpos.z == b.minpos.z &&
           a.maxpos.x == b.maxpos.x && a.maxpos.y == b.maxpos.y && a.maxpos.z == b.maxpos.z;
}

} // namespace

sScene::sScene(uint32_t capacity) {
    spInstance = this;
    mpPool = new (std::nothrow) PoolEntry[capacity];
    mCapacity = mpPool ? capacity : 0;
    createJointTextures();
    initSysTexture();
    createStockBuffers();
    // The two texture settings, as choice items of the application's graphics settings.
    if (sApp* app = sApp::getInstance()) {
        static const sApp::Entry kDetail[] = {{"HIGHEST", 0}, {"HIGH", 1}, {"MEDIUM", 2}, {"LOW", 3},
                                              {"LOWEST", 4}, {nullptr, 0}};
        static const sApp::Entry kMipLimit[] = {{"1", 0},  {"2", 1},  {"4", 2},   {"8", 3},     {"16", 4},
                                                {"32", 5}, {"64", 6}, {"128", 7}, {nullptr, 0}};
        ZrProperty e;
        e.mType = ZrProperty::TYPE_S32;
        e.mpOwner = this;
        e.mName = "TextureDetail";
        e.mpLocation = &TextureDetail;
        (void)app->addChoiceItem(sApp::CATEGORY_GRAPHICS, e, kDetail, nullptr, nullptr);
        e.mName = "TextureMipLimite";
        e.mpLocation = &TextureMipLimite;
        (void)app->addChoiceItem(sApp::CATEGORY_GRAPHICS, e, kMipLimit, nullptr, nullptr);
    }
    mpLightTree = new cDynamicBVHCollision();
    mpWindTree = new cDynamicBVHCollision();
    mUseBVH = true;
}

void sScene::setEnvCubeTexture(rTexture* texture) {
    if (texture) texture->addRef();
    if (mpEnvCubeResource) mpEnvCubeResource->release();
    mpEnvCubeResource = texture;
    // A resource without a device texture leaves the current cube texture in place.
    nDraw::Texture* device = texture ? texture->getTexture() : nullptr;
    if (!device || !device->tryAddRef()) return;
    if (mbEnvCubeHeld && mpEnvCubeTexture) mpEnvCubeTexture->release();
    mpEnvCubeTexture = device;
    mbEnvCubeHeld = true;
}

sScene::~sScene() {
    reset();
    releaseSceneResources();
    if (mpEnvCubeResource) mpEnvCubeResource->release();
    mpEnvCubeResource = nullptr;
    if (mbEnvCubeHeld && mpEnvCubeTexture) mpEnvCubeTexture->release();
    mpEnvCubeTexture = nullptr;
    delete mpLightTree;
    delete mpWindTree;
    mpLightTree = nullptr;
    mpWindTree = nullptr;
    delete[] mpPool;
    mpPool = nullptr;
    mCapacity = 0;
    if (spInstance == this) spInstance = nullptr;
}

// --- pool -------------------------------------------------------------------------------------

void sScene::attach(cUnit* unit) {
    if (!unit) return;
    lock();
    if (mUnitNum >= mCapacity) {
        ++mRefusedNum;
        unlock();
        ZrLog::print("[sScene::attach] error:現在のユニット数がユニットプールの最大数を超えました！"
                     "アタッチされたユニットの数を減らしてください。\n");
        return;
    }
    mpPool[mUnitNum++] = {unit, mNextSerial++};
    // Serial 0 marks "not pooled": skip it when the counter wraps.
    if (mNextSerial == 0) mNextSerial = 1;
    unlock();
}

void sScene::detach(cUnit* unit) {
    lock();
    for (uint32_t i = 0; i < mUnitNum; ++i) {
        if (mpPool[i].mpUnit != unit) continue;
        --mUnitNum;
        mpPool[i] = mpPool[mUnitNum];
        mpPool[mUnitNum] = {};
        break;
    }
    unlock();
}

uint32_t sScene::findSerial(const cUnit* unit) const {
    for (uint32_t i = 0; i < mUnitNum; ++i)
        if (mpPool[i].mpUnit == unit) return mpPool[i].mSerial;
    return 0;
}

void sScene::getCategory(cUnit* unit, uint32_t* category, uint32_t* order) {
    *category = CATEGORY_OTHER;
    *order = 0;
    if (!unit) return;
    const uint32_t state = unit->getState();
    if (state != cUnit::STATE_CREATED && state != cUnit::STATE_ACTIVE) return;
    int32_t c = CATEGORY_OTHER, o = 0;
    unit->getDefaultParams(&c, &o);
    // A category outside the table would index past the group table; orders stay inside
    // their 8 bits so they never spill into the category.
    *category = (c >= 0 && c < int32_t(CATEGORY_NUM)) ? uint32_t(c) : uint32_t(CATEGORY_OTHER);
    *order = uint32_t(std::clamp(o, 0, 255));
}

bool sScene::isDrawable(const cUnit* unit) {
    const sUnit* units = sUnit::getInstance();
    return units && units->isDrawable(unit);
}

void sScene::sortAndGroup() {
    // Key: category (bits 60-63), order (52-59), then the attach serial. Serials are
    // unique, so the order never depends on the sort's handling of equal keys.
    struct Keyed {
        uint64_t mKey;
        PoolEntry mEntry;
        uint32_t mCategory;
    };
    static thread_local std::vector<Keyed> sWork;
    sWork.clear();
    sWork.reserve(mUnitNum);
    for (uint32_t i = 0; i < mUnitNum; ++i) {
        uint32_t c = CATEGORY_OTHER, o = 0;
        getCategory(mpPool[i].mpUnit, &c, &o);
        sWork.push_back({(uint64_t((c << 8 | o) << 20) << 32) | mpPool[i].mSerial, mpPool[i], c});
    }
    std::sort(sWork.begin(), sWork.end(), [](const Keyed& a, const Keyed& b) { return a.mKey < b.mKey; });
    for (Group& g : mGroup) g = {};
    for (uint32_t i = 0; i < mUnitNum; ++i) {
        mpPool[i] = sWork[i].mEntry;
        Group& g = mGroup[sWork[i].mCategory];
        if (g.mNum == 0) g.mFirst = i;
        ++g.mNum;
    }
}

void sScene::move() {
    sortAndGroup();
    if (!mUseBVH) return;

    const Group lights = mGroup[CATEGORY_LOCAL_LIGHT];
    for (uint32_t i = lights.mFirst; i < lights.mFirst + lights.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uLight::DTI)) continue;
        auto* light = static_cast<uLight*>(unit);
        const bool keep = isDrawable(light) && (light->mLightFlag & uLight::FLAG_LOCAL);
        if (light->mTreeEntry.mpNode) {
            if (keep) updateTreeEntry(light->mBoundingBox, &light->mTreeEntry);
            else removeTreeEntry(&light->mTreeEntry);
        } else if (keep) {
            light->mTreeEntry.mSerial = mpPool[i].mSerial;
            insertLight(light, &light->mTreeEntry);
        }
    }

    const Group winds = mGroup[CATEGORY_LOCAL_WIND];
    for (uint32_t i = winds.mFirst; i < winds.mFirst + winds.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uGrassWind::DTI)) continue;
        auto* wind = static_cast<uGrassWind*>(unit);
        TreeEntry* entry = wind->getTreeEntry();
        if (!entry) continue;
        const bool keep = isDrawable(wind);
        if (entry->mpNode) {
            if (keep) {
                ZrAABB box;
                wind->getBox(&box);
                updateTreeEntry(box, entry);
            } else {
                removeTreeEntry(entry);
            }
        } else if (keep) {
            entry->mSerial = mpPool[i].mSerial;
            insertWind(wind, entry);
        }
    }
}

void sScene::reset() {
    // Every joint-block reservation goes at once.
    std::memset(mJointReserve, 0, sizeof(mJointReserve));
    std::memset(mJointWritten, 0, sizeof(mJointWritten));
    sortAndGroup();
    const Group lights = mGroup[CATEGORY_LOCAL_LIGHT];
    for (uint32_t i = lights.mFirst; i < lights.mFirst + lights.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (unit && unit->isKindOf(&uLight::DTI)) removeTreeEntry(&static_cast<uLight*>(unit)->mTreeEntry);
    }
    const Group winds = mGroup[CATEGORY_LOCAL_WIND];
    for (uint32_t i = winds.mFirst; i < winds.mFirst + winds.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uGrassWind::DTI)) continue;
        if (TreeEntry* entry = static_cast<uGrassWind*>(unit)->getTreeEntry()) removeTreeEntry(entry);
    }
    if (mpLightTree) mpLightTree->clear();
    if (mpWindTree) mpWindTree->clear();
    // Units of other groups (a dying light) may still hold a node of a cleared tree.
    for (uint32_t i = 0; i < mUnitNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (unit && unit->isKindOf(&uLight::DTI)) {
            static_cast<uLight*>(unit)->mTreeEntry = {};
        } else if (unit && unit->isKindOf(&uGrassWind::DTI)) {
            if (TreeEntry* entry = static_cast<uGrassWind*>(unit)->getTreeEntry()) *entry = {};
        }
    }
    for (uint32_t i = 0; i < mUnitNum; ++i) mpPool[i] = {};
    mUnitNum = 0;
    for (Group& g : mGroup) g = {};
}

// --- trees -------------------------------------------------------------------------------------

void sScene::translate(const ZrVector3& offset) {
    if (mpLightTree) mpLightTree->translate(offset);
    if (mpWindTree) mpWindTree->translate(offset);
}

bool sScene::insertLight(uLight* light, TreeEntry* entry) {
    if (!light || !entry || !mpLightTree || !(light->mLightFlag & uLight::FLAG_LOCAL)) return false;
    if (entry->mSerial == 0) entry->mSerial = findSerial(light);
    lock();
    cDynamicBVHCollision::Node* node = mpLightTree->insert(light->mBoundingBox, static_cast<cUnit*>(light));
    unlock();
    if (!node) return false;
    entry->mWord = (entry->mWord & ~kTreeIndexMask) | TREE_LIGHT;
    entry->mpNode = node;
    return true;
}

bool sScene::insertWind(uGrassWind* wind, TreeEntry* entry) {
    if (!wind || !entry || !mpWindTree) return false;
    if (!wind->isKindOf(&uGrassWindPoint::DTI) && !wind->isKindOf(&uGrassWindLine::DTI)) return false;
    if (entry->mSerial == 0) entry->mSerial = findSerial(wind);
    ZrAABB box;
    wind->getBox(&box);
    lock();
    cDynamicBVHCollision::Node* node = mpWindTree->insert(box, static_cast<cUnit*>(wind));
    unlock();
    if (!node) return false;
    entry->mWord = (entry->mWord & ~kTreeIndexMask) | TREE_WIND;
    entry->mpNode = node;
    return true;
}

void sScene::updateTreeEntry(const ZrAABB& box, TreeEntry* entry) {
    if (!entry || !entry->mpNode) return;
    const uint32_t index = entry->mWord & kTreeIndexMask;
    cDynamicBVHCollision* tree = index == TREE_LIGHT ? mpLightTree : index == TREE_WIND ? mpWindTree : nullptr;
    if (!tree || boxCornersEqual(entry->mpNode->mAABB, box)) return;
    lock();
    tree->update(box, entry->mpNode, cDynamicBVHCollision::UPDATE_REINSERT);
    unlock();
}

void sScene::removeTreeEntry(TreeEntry* entry) {
    if (!entry || !entry->mpNode) return;
    const uint32_t index = entry->mWord & kTreeIndexMask;
    if (index != TREE_LIGHT && index != TREE_WIND) return;
    cDynamicBVHCollision* tree = index == TREE_LIGHT ? mpLightTree : mpWindTree;
    if (tree && tree->hasRoot()) {
        lock();
        tree->remove(entry->mpNode);
        if (!tree->hasRoot()) tree->clear();
        unlock();
    }
    const uint32_t serial = entry->mSerial;
    *entry = {};
    entry->mSerial = serial;
}

// --- names and settings --------------------------------------------------------------------------

const sScene::NameEntry* sScene::getLightGroupNames() {
    static const NameEntry sNames[33] = {
        {"uLight::GROUP_0", 1u << 0},   {"uLight::GROUP_1", 1u << 1},   {"uLight::GROUP_2", 1u << 2},
        {"uLight::GROUP_3", 1u << 3},   {"uLight::GROUP_4", 1u << 4},   {"uLight::GROUP_5", 1u << 5},
        {"uLight::GROUP_6", 1u << 6},   {"uLight::GROUP_7", 1u << 7},   {"uLight::GROUP_8", 1u << 8},
        {"uLight::GROUP_9", 1u << 9},   {"uLight::GROUP_10", 1u << 10}, {"uLight::GROUP_11", 1u << 11},
        {"uLight::GROUP_12", 1u << 12}, {"uLight::GROUP_13", 1u << 13}, {"uLight::GROUP_14", 1u << 14},
        {"uLight::GROUP_15", 1u << 15}, {"uLight::GROUP_16", 1u << 16}, {"uLight::GROUP_17", 1u << 17},
        {"uLight::GROUP_18", 1u << 18}, {"uLight::GROUP_19", 1u << 19}, {"uLight::GROUP_20", 1u << 20},
        {"uLight::GROUP_21", 1u << 21}, {"uLight::GROUP_22", 1u << 22}, {"uLight::GROUP_23", 1u << 23},
        {"uLight::GROUP_24", 1u << 24}, {"uLight::GROUP_25", 1u << 25}, {"uLight::GROUP_26", 1u << 26},
        {"uLight::GROUP_27", 1u << 27}, {"uLight::GROUP_28", 1u << 28}, {"uLight::GROUP_29", 1u << 29},
        {"uLight::GROUP_30", 1u << 30}, {"uLight::GROUP_31", 1u << 31}, {nullptr, 0}};
    return sNames;
}

const sScene::NameEntry* sScene::getWindGroupNames() {
    static const NameEntry sNames[9] = {
        {"uGrassWind::GROUP_0", 1u << 0}, {"uGrassWind::GROUP_1", 1u << 1}, {"uGrassWind::GROUP_2", 1u << 2},
        {"uGrassWind::GROUP_3", 1u << 3}, {"uGrassWind::GROUP_4", 1u << 4}, {"uGrassWind::GROUP_5", 1u << 5},
        {"uGrassWind::GROUP_6", 1u << 6}, {"uGrassWind::GROUP_7", 1u << 7}, {nullptr, 0}};
    return sNames;
}

int32_t sScene::getTextureDetail(const char*) { return TextureDetail; }

int32_t sScene::getTextureMipLimit(const char*) { return TextureMipLimite; }

void sScene::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    using P = ZrProperty;
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    constexpr uint16_t kInfo = P::ATTR_READONLY | P::ATTR_NOSTORE;
    list->addField("ShaderVariationReduction", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mUseApproximateLighting", P::TYPE_BOOL, 0, this, &mUseApproximateLighting);
    list->addField("mUseBruteForceLighting", P::TYPE_BOOL, 0, this, &mUseBruteForceLighting);
    list->addField("mUberWindThreshold", P::TYPE_S32, 0, this, &mUberWindThreshold);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Objects", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mUnitNum", P::TYPE_U32, kInfo, this, &mUnitNum);
    list->addField("mUseBVH", P::TYPE_BOOL, 0, this, &mUseBVH);
    list->addField("mShowLightTree", P::TYPE_BOOL, 0, this, &mShowLightTree);
    list->addField("mShowWindTree", P::TYPE_BOOL, 0, this, &mShowWindTree);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("Test", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mDebugView", P::TYPE_S32, 0, this, &mDebugView);
    list->addField("mTestParam", P::TYPE_VECTOR4, 0, this, &mTestParam);
    list->addField("mTestPosition", P::TYPE_VECTOR3, 0, this, &mTestPosition);
    list->addField("mTestDirection", P::TYPE_VECTOR3, 0, this, &mTestDirection);
    list->addField("mTestColor", P::TYPE_VECTOR4, 0, this, &mTestColor);
    list->addField("mTestType", P::TYPE_F32, 0, this, &mTestType);
    list->addField("mDummyColor", P::TYPE_VECTOR4, 0, this, &mDummyColor);
    const uint16_t resourceType = P::findTypeCode("resource");
    list->addField("mpTestTexture", resourceType ? resourceType : uint16_t(P::TYPE_CLASSREF), 0, this,
                   &mpTestTexture);
    list->addField("mWireFrame", P::TYPE_BOOL, 0, this, &mWireFrame);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    // The environment cube: replaced through `setEnvCubeTexture`, which keeps the references.
    list->addAccessor(
        "EnvCubeTexture", resourceType ? resourceType : uint16_t(P::TYPE_CLASSREF), 0, this,
        +[](void* o) -> ZrObject* { return static_cast<sScene*>(o)->getEnvCubeResource(); },
        +[](void* o, ZrObject* object) {
            auto* texture = object && object->isKindOf(&rTexture::DTI) ? static_cast<rTexture*>(object) : nullptr;
            static_cast<sScene*>(o)->setEnvCubeTexture(texture);
        });
}

// --- parameter helpers ---------------------------------------------------------------------------

float* sScene::allocParamBlock(cDraw* context, uint32_t slot, uint32_t minWords) {
    if (!context || slot >= context->mParamNum) return nullptr;
    const sShader2::ParamDesc* desc = context->mpParamDesc ? &context->mpParamDesc[slot] : nullptr;
    const uint32_t declared = desc ? desc->mSize : 0;
    // Never smaller than what the caller writes: a table that declares the slot smaller
    // must not let the block run past its end.
    const uint32_t words = std::max(declared, minWords);
    const uint32_t bytes = (words * 4 + 15) & ~15u;
    auto* block = static_cast<uint32_t*>(context->reserveCommand(bytes ? bytes : 16));
    if (!block) return nullptr;
    std::memset(block, 0, bytes ? bytes : 16);
    if (desc && desc->mpDefault && declared) std::memcpy(block, desc->mpDefault, size_t(declared) * 4);
    setParamIfChanged(context, slot, reinterpret_cast<uintptr_t>(block), context->mParam[slot].mKey);
    return reinterpret_cast<float*>(block);
}

void sScene::setParamIfChanged(cDraw* context, uint32_t slot, uintptr_t value, uint32_t key) {
    const cDraw::Param* p = context ? context->getParam(slot) : nullptr;
    if (!p || (p->mValue == value && p->mKey == key)) return;
    context->setParam(slot, value, key);
}

void sScene::setParamDefault(cDraw* context, uint32_t slot, uint32_t from, uint32_t key) {
    if (!context || !context->mpParamDefault || from >= context->mParamNum) return;
    setParamIfChanged(context, slot, context->mpParamDefault[from].mValue, key);
}
