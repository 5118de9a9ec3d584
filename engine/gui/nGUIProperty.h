#pragma once
// Accessor routines shared by the GUI classes' property entries: a bit field of
// a flag word, and plain values read or stored unchanged. One instantiation
// serves every entry and class that reads the same member the same way, as the
// property editor and the serialiser see them (ZrProperty.h gives the
// signatures).
//
//   list->addAccessor("Loop", P::TYPE_BOOL, 0, this, &nGUI::getFlag<cGUIObject, &cGUIObject::mFlag, 2>,
//                     &nGUI::setFlag<cGUIObject, &cGUIObject::mFlag, 2>);

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace nGUI {

/// Bits `shift` to `shift + width - 1` of a flag word, shifted down.
template <class C, auto C::*Word, unsigned Shift, unsigned Width>
uint32_t getBits(void* owner) {
    const uint32_t word = static_cast<uint32_t>(static_cast<C*>(owner)->*Word);
    return (word >> Shift) & ((1u << Width) - 1u);
}

/// One bit of a flag word as a bool.
template <class C, auto C::*Word, unsigned Bit>
uint8_t getFlag(void* owner) {
    return static_cast<uint8_t>(getBits<C, Word, Bit, 1>(owner));
}

/// Sets the bit for true and clears it for false.
template <class C, auto C::*Word, unsigned Bit>
void setFlag(void* owner, uint8_t value) {
    auto& word = static_cast<C*>(owner)->*Word;
    using W = std::remove_reference_t<decltype(word)>;
    word = value ? static_cast<W>(word | (W(1) << Bit)) : static_cast<W>(word & ~(W(1) << Bit));
}

/// A member of type T as it stands (bool, integer or float getters; narrower members widen).
template <class C, class R, auto C::*Member>
R getValue(void* owner) {
    return static_cast<R>(static_cast<C*>(owner)->*Member);
}

/// Stores a value unchanged (the low bits of it for a narrower member).
template <class C, class V, auto C::*Member>
void setValue(void* owner, V value) {
    auto& m = static_cast<C*>(owner)->*Member;
    m = static_cast<std::remove_reference_t<decltype(m)>>(value);
}

/// Copies a 4-byte colour (r, g, b, a) into the member.
template <class C, auto C::*Member>
void setColor(void* owner, const void* value) {
    if (value) std::memcpy(&(static_cast<C*>(owner)->*Member), value, 4);
}

} // namespace nGUI
