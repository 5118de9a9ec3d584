#pragma once
// The GUI system: one instance.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class cResource;

class sGUI : public cSystem {
    ZR_DTI_DECLARE(sGUI)

    /// The set-up record: command, vertex and instance sizes and the thread flag.
    struct SetupParam {
        uint32_t mCommandSize = 4096;
        uint32_t mVertexSize = 262144;
        uint32_t mInstanceSize = 16384;
        uint32_t mThreadFlag = 1;
    };

    /// With the default set-up record.
    sGUI();
    /// Keeps the set-up record and publishes the instance.
    explicit sGUI(const SetupParam& param);
    ~sGUI() override;

    /// The one instance, or null.
    [[nodiscard]] static sGUI* getInstance() { return spInstance; }

    /// The start of a frame: no work yet.
    void beginFrame();

    /// The per-frame step: no work yet.
    void move() override;

    /// Hands the frame's GUI drawing over: no work yet.
    void submit();

    /// Takes the finished entries off the pending list: no work yet.
    void popFinished();

    /// Releases what the system holds: nothing yet.
    void clear() override;

    /// "Language" (the language table, indexed, read), "FontSlot" (the eight font
    /// resources, indexed, read), "UseSystemFont" and "UseIconFontFilter" (read).
    void createProperty(ZrPropertyList* list) override;

    /// Entries of the language table; font slots.
    static constexpr uint32_t LANGUAGE_NUM = 3;
    static constexpr uint32_t FONT_SLOT_NUM = 8;
    /// Bits of `mFontFlag`.
    enum FontFlag : uint32_t {
        FONT_USE_ICON_FILTER = 0x1,
        FONT_USE_SYSTEM_FONT = 0x2,
    };

    SetupParam mSetup;
    /// The GUI's language: 0 Japanese, 1 English, 2 French, 3 Spanish, 4 German, 5 Italian.
    int32_t mLanguage = 1;
    uint32_t mLanguageTable[LANGUAGE_NUM] = {};
    cResource* mpFontSlot[FONT_SLOT_NUM] = {};
    uint32_t mFontFlag = 0;

private:
    static sGUI* spInstance;
};
