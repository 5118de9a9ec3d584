#pragma once
// A placement table ("pla"): a flat table of elements forming a tree of objects to
// create and property values to give them. Rooms load "scr\stNNN\etc\stNNN" as
// their placement, enemy set controllers "scr\stNNN\data\emsetNNN".
//
// File (little-endian): a 16-byte header — magic "PLA\0" (0x00414C50), version 17
// (u16), element count N (u16), a word not used, the string area's offset — then N
// elements of 28 bytes: kind, property type, parent index, move line, name offset
// (into the string area), class id or array index, value offset (from the file
// start; 0 for none). A kind-11 value holds a string-area offset at which a type id
// (u32) and a zero-terminated resource path follow.
//
// The file image is kept whole; the elements are unpacked into `Element`s whose
// names and values point into it (no offset is ever turned into a pointer in
// place). Every offset is checked against the image before use: a name, value or
// resource record outside it, or a parent index outside the table, fails the load
// with one log line. Resources named by kind-11 elements are requested at once
// (flag 1) and held, one reference per element, until the table is cleared.

#include "engine/io/cResource.h"

#include <cstdint>
#include <memory>
#include <vector>

class ZrDTI;

class rPlacement : public cResource {
    ZR_DTI_DECLARE(rPlacement)

    static constexpr uint32_t MAGIC = 0x00414C50;
    static constexpr uint16_t VERSION = 17;
    static constexpr uint32_t HEADER_SIZE = 16;
    static constexpr uint32_t ELEMENT_SIZE = 28;

    /// Element kinds.
    enum Kind : uint32_t {
        KIND_NAMED = 1,
        KIND_PLAIN = 2,
        KIND_NAMED3 = 3,
        KIND_OBJECT = 4,   ///< create an object of `mpClass`
        KIND_EMBEDDED = 5, ///< the parent's embedded object of that name
        KIND_BYTE = 6,     ///< 1 byte
        KIND_INT = 7,      ///< s32
        KIND_FLOAT = 8,    ///< f32
        KIND_VECTOR = 9,   ///< 4 x f32
        KIND_OBJECT_REF = 10, ///< s32 element index
        KIND_RESOURCE = 11,   ///< a resource, `mpResource`
    };

    struct Element {
        uint32_t mKind = 0;
        uint32_t mPropertyType = 0; ///< the property type code the value is for (kinds 5-11)
        uint32_t mParent = 0;       ///< index of the parent element (0 for top-level ones)
        uint32_t mMoveLine = 0;     ///< kind 4: the unit move line
        const char* mpName = nullptr; ///< in the file image; null for kind 2
        uint32_t mClassId = 0;      ///< kind 4: the class's type id
        const ZrDTI* mpClass = nullptr; ///< kind 4: its type record; null for an unknown id
        uint32_t mIndex = 0;        ///< kinds 5-11: the element index of an array property
        const uint8_t* mpValue = nullptr; ///< kinds 6-11: the value in the image; null for none
        cResource* mpResource = nullptr;  ///< kind 11: the resource, or null
    };

    rPlacement();
    ~rPlacement() override;

    const char* getExtension() override { return "pla"; }
    /// Reads the whole file and unpacks its elements; false (one log line, an empty
    /// table) for a wrong magic or version or an offset outside the file.
    bool load(ZrStream* stream) override;
    /// Releases the held resources and the image; an empty table.
    void clear() override;

    [[nodiscard]] uint32_t getElementNum() const { return static_cast<uint32_t>(mElements.size()); }
    /// Element `i`; null outside the table.
    [[nodiscard]] const Element* getElement(uint32_t i) const { return i < mElements.size() ? &mElements[i] : nullptr; }
    /// The value of an element read as its kind says; 0 (zero vector) without one.
    [[nodiscard]] static uint8_t getByte(const Element& e);
    [[nodiscard]] static int32_t getInt(const Element& e);
    [[nodiscard]] static float getFloat(const Element& e);
    static void getVector(const Element& e, float out[4]);

private:
    bool fail(const char* why, uint32_t element);

    std::unique_ptr<uint8_t[]> mpBlock; ///< the file image
    uint32_t mBlockSize = 0;
    std::vector<Element> mElements;
};
