#pragma once
// Accessor routines for property entries of the common shapes: a bit field of
// a flag word, a plain value read or stored unchanged, a 4-byte colour. One
// instantiation serves every entry that reads or writes the same member the
// same way (ZrProperty.h gives the signatures the entries call them with).
//
//   list->addAccessor("Loop", P::TYPE_BOOL, 0, this, &ZrPropertyAccess::getFlag<&cGUIObject::mFlag, 2>,
//                     &ZrPropertyAccess::setFlag<&cGUIObject::mFlag, 2>);

#include <cstdint>
#include <cstring>
#include <type_traits>

struct ZrPropertyAccess {
    /// The class and the type of a member pointer.
    template <class P>
    struct Member;
    template <class C, class M>
    struct Member<M C::*> {
        using Class = C;
        using Type = M;
    };

    /// Bits `Shift` to `Shift + Width - 1` of the flag word `Word`, shifted down.
    template <auto Word, unsigned Shift, unsigned Width>
    static uint32_t getBits(void* owner) {
        using C = typename Member<decltype(Word)>::Class;
        const uint32_t word = static_cast<uint32_t>(static_cast<C*>(owner)->*Word);
        return (word >> Shift) & ((1u << Width) - 1u);
    }

    /// One bit of a flag word as a bool.
    template <auto Word, unsigned Bit>
    static uint8_t getFlag(void* owner) {
        return static_cast<uint8_t>(getBits<Word, Bit, 1>(owner));
    }

    /// Sets the bit for true and clears it for false.
    template <auto Word, unsigned Bit>
    static void setFlag(void* owner, uint8_t value) {
        using C = typename Member<decltype(Word)>::Class;
        using W = typename Member<decltype(Word)>::Type;
        W& word = static_cast<C*>(owner)->*Word;
        word = value ? static_cast<W>(word | (W(1) << Bit)) : static_cast<W>(word & ~(W(1) << Bit));
    }

    /// The member as the entry's value type `R` (narrower members widen).
    template <class R, auto M>
    static R getValue(void* owner) {
        using C = typename Member<decltype(M)>::Class;
        return static_cast<R>(static_cast<C*>(owner)->*M);
    }

    /// Stores the value as it is: the low bits of it for a narrower member, any non-zero
    /// value as true for a bool member; no clamping, no notification.
    template <class V, auto M>
    static void setValue(void* owner, V value) {
        using C = typename Member<decltype(M)>::Class;
        using T = typename Member<decltype(M)>::Type;
        static_cast<C*>(owner)->*M = static_cast<T>(value);
    }

    /// Copies a 4-byte colour (r, g, b, a) into the member.
    template <auto M>
    static void setColor(void* owner, const void* value) {
        using C = typename Member<decltype(M)>::Class;
        static_assert(sizeof(typename Member<decltype(M)>::Type) == 4);
        if (value) std::memcpy(&(static_cast<C*>(owner)->*M), value, 4);
    }
};
