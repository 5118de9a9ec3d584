#include "engine/core/ZrCollisionUtil.h"

ZR_DTI_DEFINE(ZrCollisionUtil::ZrDtiObject, ZrObject, 0)
ZR_DTI_DEFINE(ZrCollisionUtil::ZrArrayEx, ZrArray, 0)

namespace ZrCollisionUtil {

void ZrArrayEx::setLength(uint32_t count) {
    const ZrDTI* elementClass = mElementClass.getRecord();
    if (count > mLength && mbCreateElements && elementClass) {
        while (mLength < count) {
            ZrObject* element = elementClass->newInstance();
            // `append` grows the storage by 16 slots whenever it is full.
            if (!append(element)) {
                delete element;
                break;
            }
        }
    }
    // Shrinking an owning array deletes the surplus from the last one down and clears
    // their slots; growth left over (no element class, or no storage) gets null slots.
    resize(count);
}

}  // namespace ZrCollisionUtil
