#include "game/screen/uGUI_MenuBase.h"

ZR_DTI_DEFINE(uGUI_MenuBase, uKaldoGUI, 0)

namespace {
constexpr int32_t SE_CURSOR = 2;
}

int32_t uGUI_MenuBase::moveCursorRL(int32_t first, int32_t end, bool wrap) {
    if (first == end) return CURSOR_NONE;
    const int32_t before = m_IndexRL;
    int32_t result = CURSOR_NONE;
    if (isDirection(DIR_RIGHT)) {
        ++m_IndexRL;
        result = CURSOR_RIGHT;
    } else if (isDirection(DIR_LEFT)) {
        --m_IndexRL;
        result = CURSOR_LEFT;
    }
    m_IndexRL = clampIndex(m_IndexRL, first, end, wrap);
    if (m_IndexRL == before) return CURSOR_NONE;
    requestSystemSe(SE_CURSOR);
    return result;
}

int32_t uGUI_MenuBase::clampIndex(int32_t value, int32_t first, int32_t end, bool wrap) {
    if (wrap) {
        if (value >= end) return value - end;
        if (value < first) return value + end;
        return value;
    }
    if (value >= end) return end - 1;
    if (value < first) return first;
    return value;
}
