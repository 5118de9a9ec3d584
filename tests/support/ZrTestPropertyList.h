#pragma once
// Checks of a whole property list against a table of expected entries.
//
//   const ZrPropertyRow rows[] = {{"Active", ZrProperty::TYPE_BOOL, 0}, ...};
//   expectPropertyEntries(list, rows);

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

/// One expected property entry.
struct ZrPropertyRow {
    const char* name;
    uint16_t type;
    uint16_t attr;
};

/// The entries from position `first` on (counted from the oldest) are `rows`, in order, with
/// these names, types and attributes; the list may hold more before and after them.
template <size_t N>
void expectPropertyRun(const ZrPropertyList& list, uint32_t first, const ZrPropertyRow (&rows)[N]) {
    ASSERT_GE(list.getCount(), first + N);
    for (uint32_t i = 0; i < N; ++i) {
        const ZrProperty* e = list.getAt(first + i);
        EXPECT_STREQ(e->mName, rows[i].name) << first + i;
        EXPECT_EQ(e->mType, rows[i].type) << first + i << " " << rows[i].name;
        EXPECT_EQ(e->mAttr, rows[i].attr) << first + i << " " << rows[i].name;
    }
}

/// The list holds exactly `rows`, oldest first.
template <size_t N>
void expectPropertyEntries(const ZrPropertyList& list, const ZrPropertyRow (&rows)[N]) {
    ASSERT_EQ(list.getCount(), N);
    expectPropertyRun(list, 0, rows);
}
