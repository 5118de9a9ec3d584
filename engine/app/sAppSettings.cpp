// The application's table of user settings (`sApp::Item`): registration, the
// text form the settings file stores, loading and saving by category, and the
// "Settings" pages of the property list and the system menu.
//
// What an item accepts (`isAllowed`): nothing while its permission callback
// refuses; a choice item an entry's value that its availability mask allows; an
// integer item a value within its range; a switch anything. Real items go
// through `setReal`, which checks the range itself.

#include "engine/app/sApp.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrRegistry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

ZR_DTI_DEFINE(sApp::Item, ZrObject, 0)

const sApp::CategoryInfo sApp::CATEGORY_TABLE[CATEGORY_NUM] = {
    {"GAME", CATEGORY_GAME}, {"GRAPHICS", CATEGORY_GRAPHICS}, {"DISPLAY", CATEGORY_DISPLAY},
    {"ETC", CATEGORY_ETC},   {"DEVELOP", CATEGORY_DEVELOP},   {"SOUNDS", CATEGORY_SOUNDS},
    {"CPU", CATEGORY_CPU},   {"JOYPAD", CATEGORY_JOYPAD},
};

namespace {
using P = ZrProperty;
constexpr uint16_t kSettingsHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
constexpr const char* kUnknown = "Unknown";

// Accessors of an item's own entries; the owner is the item.
sApp::Item* item(void* owner) { return static_cast<sApp::Item*>(owner); }
uint32_t getValueAccessor(void* owner) { return static_cast<uint32_t>(item(owner)->getValue()); }
void setValueAccessor(void* owner, uint32_t value) { item(owner)->setValue(static_cast<int32_t>(value)); }
uint8_t getBoolAccessor(void* owner) { return item(owner)->getBool() ? 1 : 0; }
void setBoolAccessor(void* owner, uint8_t value) { item(owner)->setBool(value != 0); }
float getRealAccessor(void* owner) { return item(owner)->getReal(); }
void setRealAccessor(void* owner, float value) { item(owner)->setReal(value); }
const char* getValueNameAccessor(void* owner) { return item(owner)->getValueName(); }
void setValueEvent(void* owner, uint32_t value) { item(owner)->setValue(static_cast<int32_t>(value)); }

void addMark(ZrPropertyList* list, const char* name, uint16_t type, void* owner) {
    list->addField(name, type, type == P::TYPE_GROUP ? kSettingsHeader : uint16_t{P::ATTR_NOSTORE}, owner, nullptr);
}
} // namespace

// --- items --------------------------------------------------------------------------

int32_t sApp::Item::getValue() const { return mProperty.getInteger(); }

void sApp::Item::setValue(int32_t value) {
    if (isAllowed(value)) mProperty.setInteger(value);
}

bool sApp::Item::getBool() const { return mProperty.getU8() != 0; }

void sApp::Item::setBool(bool value) {
    if (isPermitted()) mProperty.setU8(value ? 1 : 0);
}

float sApp::Item::getReal() const { return mProperty.getF32(); }

void sApp::Item::setReal(float value) {
    if (mKind != KIND_REAL || mProperty.mType != P::TYPE_F32 || !isPermitted()) return;
    // Written so that NaN fails the test.
    if (!(mRealMin <= value && value <= mRealMax)) return;
    mProperty.setF32(value);
}

uint32_t sApp::Item::getEnumNum() const {
    uint32_t n = 0;
    if (mpEntries) {
        while (mpEntries[n].mpName) ++n;
    }
    return n;
}

const char* sApp::Item::getValueName() const {
    const int32_t value = getValue();
    const uint32_t n = getEnumNum();
    for (uint32_t i = 0; i < n; ++i) {
        if (mpEntries[i].mValue == value) return mpEntries[i].mpName;
    }
    return kUnknown;
}

bool sApp::Item::isAllowed(int32_t value) const {
    if (!isPermitted()) return false;
    const uint32_t mask = mpAvailability ? mpAvailability(mProperty.mpOwner) : 0xFFFFFFFFu;
    switch (mKind) {
    case KIND_CHOICE: {
        const uint32_t n = getEnumNum();
        for (uint32_t i = 0; i < n; ++i) {
            if (mpEntries[i].mValue != value) continue;
            // A value outside the mask's 32 bits can never be allowed by it.
            if (!mpAvailability) return true;
            return value >= 0 && value < 32 && (mask & (1u << value)) != 0;
        }
        return false;
    }
    case KIND_INT:
        return mIntMin <= value && value <= mIntMax;
    case KIND_SWITCH:
        return true;
    default:
        return false;
    }
}

void sApp::Item::getValueText(char* out, uint32_t size) const {
    if (!out || size == 0) return;
    switch (mKind) {
    case KIND_CHOICE: std::snprintf(out, size, "%s", getValueName()); break;
    case KIND_REAL: std::snprintf(out, size, "%f", static_cast<double>(getReal())); break;
    case KIND_INT: std::snprintf(out, size, "%d", getValue()); break;
    case KIND_SWITCH: std::snprintf(out, size, "%s", getBool() ? "ON" : "OFF"); break;
    default: out[0] = '\0'; break;
    }
}

void sApp::Item::setValueText(const char* text) {
    if (!text) return;
    switch (mKind) {
    case KIND_CHOICE: {
        const uint32_t n = getEnumNum();
        for (uint32_t i = 0; i < n; ++i) {
            if (strcasecmp(mpEntries[i].mpName, text) == 0) {
                setValue(mpEntries[i].mValue);
                return;
            }
        }
        return;
    }
    case KIND_REAL:
        setReal(std::strtof(text, nullptr));
        return;
    case KIND_INT:
        setValue(static_cast<int32_t>(std::strtol(text, nullptr, 10)));
        return;
    case KIND_SWITCH:
        if (strcasecmp(text, "ON") == 0 || strcasecmp(text, "TRUE") == 0) {
            setBool(true);
        } else if (strcasecmp(text, "OFF") == 0 || strcasecmp(text, "FALSE") == 0) {
            setBool(false);
        } else {
            setBool(std::strtol(text, nullptr, 10) != 0);
        }
        return;
    default:
        return;
    }
}

void sApp::Item::createProperty(ZrPropertyList* list) {
    ZrProperty e;
    e.mName = getName();
    e.mAttr = P::ATTR_NOSTORE | P::ATTR_ACCESSOR;
    e.mpOwner = this;
    if (mKind == KIND_REAL) {
        e.mType = P::TYPE_F32;
        e.mpGetter = P::fn(&getRealAccessor);
        e.mpSetter = P::fn(&setRealAccessor);
    } else if (mKind == KIND_SWITCH) {
        e.mType = P::TYPE_BOOL;
        e.mpGetter = P::fn(&getBoolAccessor);
        e.mpSetter = P::fn(&setBoolAccessor);
    } else {
        e.mType = P::TYPE_S32;
        e.mpGetter = P::fn(&getValueAccessor);
        e.mpSetter = P::fn(&setValueAccessor);
    }
    list->addCopy(e);
}

void sApp::Item::createMenu(ZrPropertyList* menu) {
    if (mKind != KIND_CHOICE) {
        createProperty(menu);
        return;
    }
    addMark(menu, getName(), P::TYPE_PAGEBEGIN, this);
    ZrProperty name;
    name.mName = getName();
    name.mType = P::TYPE_CSTRING;
    name.mAttr = P::ATTR_READONLY | P::ATTR_NOSTORE | P::ATTR_ACCESSOR;
    name.mpOwner = this;
    name.mpGetter = P::fn(&getValueNameAccessor);
    menu->addCopy(name);
    const uint32_t n = getEnumNum();
    for (uint32_t i = 0; i < n; ++i) {
        ZrProperty e;
        e.mName = mpEntries[i].mpName;
        e.mType = P::TYPE_EVENT32;
        e.mAttr = P::ATTR_NOSTORE | P::ATTR_EVENT;
        e.mpOwner = this;
        e.mpGetter = P::fn(&setValueEvent);
        e.mCount = static_cast<uint32_t>(mpEntries[i].mValue);
        menu->addCopy(e);
    }
    addMark(menu, "", P::TYPE_PAGEEND, this);
}

// --- the table ----------------------------------------------------------------------

int32_t sApp::findItem(const char* name, uint16_t mask) const {
    std::lock_guard<std::recursive_mutex> hold(mItemLock);
    if (!name) return -1;
    for (uint32_t i = 0; i < mItemNum; ++i) {
        if ((mpItems[i]->mCategory & mask) != 0 && strcasecmp(mpItems[i]->getName(), name) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

sApp::Item* sApp::newItem(uint16_t category, uint8_t kind, const ZrProperty& property,
                          PermissionCallback permission) {
    {
        // Another thread may be adding an item (the game thread registers its systems').
        std::lock_guard<std::recursive_mutex> hold(mItemLock);
        if (mItemNum >= ITEM_MAX) return nullptr;
    }
    Item* item = new Item();
    if (!item) return nullptr;
    item->mCategory = category;
    item->mKind = kind;
    item->mProperty = property;
    // The copy belongs to no list.
    item->mProperty.mpNewer = nullptr;
    item->mProperty.mpOlder = nullptr;
    item->mpPermission = permission;
    return item;
}

bool sApp::addItem(Item* item) {
    std::lock_guard<std::recursive_mutex> hold(mItemLock);
    if (!item) return false;
    if (mItemNum >= ITEM_MAX) {
        delete item;
        return false;
    }
    mpItems[mItemNum++] = item;
    return true;
}

bool sApp::addChoiceItem(uint16_t category, const ZrProperty& property, const Entry* entries,
                         AvailabilityCallback availability, PermissionCallback permission) {
    Item* item = newItem(category, Item::KIND_CHOICE, property, permission);
    if (item) {
        item->mpEntries = entries;
        item->mpAvailability = availability;
    }
    return addItem(item);
}

bool sApp::addRealItem(uint16_t category, const ZrProperty& property, float minimum, float maximum,
                       PermissionCallback permission) {
    Item* item = newItem(category, Item::KIND_REAL, property, permission);
    if (item) {
        item->mRealMin = minimum;
        item->mRealMax = maximum;
    }
    return addItem(item);
}

bool sApp::addIntItem(uint16_t category, const ZrProperty& property, int32_t minimum, int32_t maximum,
                      PermissionCallback permission) {
    Item* item = newItem(category, Item::KIND_INT, property, permission);
    if (item) {
        item->mIntMin = minimum;
        item->mIntMax = maximum;
    }
    return addItem(item);
}

bool sApp::addSwitchItem(uint16_t category, const ZrProperty& property, PermissionCallback permission) {
    return addItem(newItem(category, Item::KIND_SWITCH, property, permission));
}

void sApp::deleteItems() {
    std::lock_guard<std::recursive_mutex> hold(mItemLock);
    for (uint32_t i = 0; i < mItemNum; ++i) {
        delete mpItems[i];
        mpItems[i] = nullptr;
    }
    mItemNum = 0;
}

void sApp::deleteItems(const void* owner) {
    std::lock_guard<std::recursive_mutex> hold(mItemLock);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mItemNum; ++i) {
        if (mpItems[i]->mProperty.mpOwner == owner) {
            delete mpItems[i];
        } else {
            mpItems[kept++] = mpItems[i];
        }
    }
    for (uint32_t i = kept; i < mItemNum; ++i) mpItems[i] = nullptr;
    mItemNum = kept;
}

void sApp::setCategoryText(uint16_t mask, const char* text) {
    for (uint32_t c = 0; c < CATEGORY_NUM; ++c) {
        if ((CATEGORY_TABLE[c].mBit & mask) == 0) continue;
        // The table's order is not the bits' order: the note of a bit is found by its bit.
        std::snprintf(mCategoryText[c], CATEGORY_TEXT_SIZE, "%s", text ? text : "");
    }
}

// --- the settings file --------------------------------------------------------------

void sApp::saveSettings() {
    std::lock_guard<std::recursive_mutex> hold(mItemLock);
    char text[Item::TEXT_SIZE];
    for (const CategoryInfo& category : CATEGORY_TABLE) {
        for (uint32_t i = 0; i < mItemNum; ++i) {
            Item* item = mpItems[i];
            if ((item->mCategory & category.mBit) == 0) continue;
            item->getValueText(text, sizeof(text));
            gZrRegistry.setString(category.mpName, item->getName(), text);
        }
    }
}

void sApp::loadSettings(uint16_t mask) {
    std::lock_guard<std::recursive_mutex> hold(mItemLock);
    char text[Item::TEXT_SIZE];
    for (const CategoryInfo& category : CATEGORY_TABLE) {
        if ((category.mBit & mask) == 0) continue;
        for (uint32_t i = 0; i < mItemNum; ++i) {
            Item* item = mpItems[i];
            if ((item->mCategory & category.mBit) == 0) continue;
            item->getValueText(text, sizeof(text));
            const ZrString stored = gZrRegistry.getString(category.mpName, item->getName(), text);
            item->setValueText(stored.getText());
        }
    }
}

// --- property list and menu ---------------------------------------------------------

void sApp::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    addMark(list, "Settings", P::TYPE_PAGEBEGIN, this);
    for (const CategoryInfo& category : CATEGORY_TABLE) {
        bool any = false;
        for (uint32_t i = 0; i < mItemNum; ++i) {
            if ((mpItems[i]->mCategory & category.mBit) == 0) continue;
            if (!any) addMark(list, category.mpName, P::TYPE_GROUP, this);
            any = true;
            mpItems[i]->createProperty(list);
        }
    }
    addMark(list, "Windows", P::TYPE_GROUP, this);
    list->addField("mLanguage", P::TYPE_S32, P::ATTR_NOSTORE, this, &mLanguage);
    // An accessor, so that the settings reach the flag the game thread reads as atomic stores.
    list->addAccessor("mBackgroundMove", P::TYPE_BOOL, 0, this,
                      +[](void* o) -> uint8_t { return static_cast<sApp*>(o)->isBackgroundMove() ? 1 : 0; },
                      +[](void* o, uint8_t on) { static_cast<sApp*>(o)->setBackgroundMove(on != 0); });
    addMark(list, "", P::TYPE_GROUPEND, this);
    addMark(list, "", P::TYPE_PAGEEND, this);
}

void sApp::createMenu(ZrPropertyList* menu) {
    cSystem::createMenu(menu);
    addMark(menu, "Settings", P::TYPE_PAGEBEGIN, this);
    for (const CategoryInfo& category : CATEGORY_TABLE) {
        bool any = false;
        for (uint32_t i = 0; i < mItemNum; ++i) {
            if ((mpItems[i]->mCategory & category.mBit) == 0) continue;
            if (!any) addMark(menu, category.mpName, P::TYPE_PAGEBEGIN, this);
            any = true;
            mpItems[i]->createMenu(menu);
        }
        if (any) addMark(menu, "", P::TYPE_PAGEEND, this);
    }
    addMark(menu, "", P::TYPE_PAGEEND, this);
}
