#pragma once
// A temporary list of (class name, allocator category) pairs that the start-up
// builds, applies to every type record and throws away.
//
//   ZrAllocatorCategoryTable table(256);
//   table.add("cResource", 10);          // cResource and every class below it: slot 10
//   table.applyToTypes();
//
// A record takes the category of its own name, else of its nearest listed
// ancestor, else of the enclosing class of a nested name ("a::b" tries "a")
// and that class's ancestors, scope by scope; a record found nowhere keeps its
// allocator index. Names compare exactly; the first entry of a name wins.
// Entries are kept in the class map of the allocator configuration, which
// applies a memory.ini's "Indices" section by the same rule.
//
// Memory comes from allocator slot 0. Primary thread, before other threads run.

#include "engine/core/ZrAllocatorConfig.h"

#include <cstdint>

class ZrAllocatorCategoryTable {
public:
    /// Room for `capacity` entries.
    explicit ZrAllocatorCategoryTable(uint32_t capacity) : mMap(1, capacity, 16) {}

    /// Copies the name in; the entry's index, or -1 (nothing added) when the table is full.
    int32_t add(const char* name, uint32_t category) { return mMap.addClassEntry(name, category); }
    /// The category of the first entry of `name`, or -1.
    [[nodiscard]] int32_t find(const char* name) const { return mMap.findClass(name); }
    [[nodiscard]] uint32_t getCount() const { return mMap.getClassMapCount(); }
    /// Sets the allocator index of every type record below `ZrObject` by the rule above.
    void applyToTypes() { mMap.applyClassMap(); }

private:
    ZrAllocatorConfig mMap;
};
