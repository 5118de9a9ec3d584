#pragma once
// A chosen class: one type record picked by an editor from the class tree.
//
// Tools and collision utilities embed a selecter so that a designer can pick
// the class of something they create. The editor offers three ways in: a
// drop-down list of classes that reads and writes the record's id, and, in an
// information group, the class name and the id as text fields. Nothing of it
// is stored by the serialisers except the name field's value.
//
//   ZrDtiSelecter s;
//   ZrString name("cUnit");
//   s.setDtiName(&name);               // s.getSelected() == &cUnit::DTI
//   s.getDtiName();                    // "cUnit"; "-" when nothing is selected

#include "engine/core/ZrObject.h"

#include <cstdint>

class ZrString;

class ZrDtiSelecter : public ZrObject {
    ZR_DTI_DECLARE(ZrDtiSelecter)

    /// Selects nothing.
    ZrDtiSelecter() = default;
    ~ZrDtiSelecter() override = default;

    void createProperty(ZrPropertyList* list) override;

    /// Selects `dti` (null selects nothing).
    void setDTI(ZrDTI* dti) {
        if (mpSelected != dti) mpSelected = dti;
    }
    /// The selected record, or null.
    ZrDTI* getSelected() const { return mpSelected; }

    /// The selected class's name, or "-" when nothing is selected.
    const char* getDtiName() const;
    /// Selects the class named `name` anywhere under the root of the class tree; a null
    /// string counts as the empty name. Nothing is selected when no class has the name.
    void setDtiName(const ZrString* name);
    /// Selects the class with id `id`; nothing when no record has it.
    void setDtiID(uint32_t id) { setDTI(ZrDTI::from(id)); }
    /// The selected record's id, 0 when nothing is selected.
    uint32_t getDtiID() const;

private:
    ZrDTI* mpSelected = nullptr;
};
