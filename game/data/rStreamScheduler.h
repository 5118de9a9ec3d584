#pragma once
// A stream scheduler list ("ssd"): the scheduler files ("sdl", without
// extension) that drive one streamed scene — a base and a sound scheduler, one per
// language, and a table of schedulers played one after another. Demo areas
// request it by path and wait for its loaded bit; the stream scheduler unit reads
// it.
//
// The file is the object serialiser's binary form (tag 2) of the property lists
// below. The table count is always the table's own length: a count stored in the
// file is not taken, so a count that disagrees with the table never reaches a
// lookup, and every lookup outside the table answers null.

#include "engine/core/ZrObject.h"
#include "engine/core/ZrString.h"
#include "engine/io/cResource.h"

#include <cstdint>

/// One scheduler path, without extension; empty by default.
class cSchedulerPath : public ZrObject {
    ZR_DTI_DECLARE(cSchedulerPath)

    void createProperty(ZrPropertyList* list) override;

    ZrString mSdlPath;
};

class rStreamScheduler : public cResource {
    ZR_DTI_DECLARE(rStreamScheduler)

    rStreamScheduler();
    ~rStreamScheduler() override;

    static constexpr uint16_t DATA_VERSION = 2;
    /// Language numbers of `getLanguageScheduler`.
    enum Language : uint32_t { JAPANESE, ENGLISH, GERMAN, FRENCH, SPANISH, ITALIAN, LANGUAGE_NUM };

    void createProperty(ZrPropertyList* list) override;
    const char* getExtension() override { return "ssd"; }
    /// Empties the table, then reads the file; false when the serialiser refuses it (the
    /// table then stays empty or as far as the broken file filled it, always bounded).
    bool load(ZrStream* stream) override;
    /// Writes nothing: false.
    bool save(ZrStream* stream) override;
    /// Empties the table; the embedded paths stay.
    void clear() override;
    /// Writes the resource in the serialiser's form (the tools' and tests' writer).
    bool write(ZrStream* stream);

    /// A table of `n` places: the existing path objects in order (empty places skipped),
    /// as many as fit, then new empty ones; those that do not fit are deleted. False,
    /// nothing changed, when the table cannot be allocated or `n` is negative.
    bool resizeTable(int32_t n);
    /// Deletes every path object and the table; count 0.
    void clearTable();
    /// Takes `source`'s eleven paths and a copy of its table.
    bool copyFrom(const rStreamScheduler& source);

    /// The path object of place `i`; null without one or outside the table.
    [[nodiscard]] cSchedulerPath* getTablePath(int32_t i) const;
    /// With a source: the place gets a path object (created when empty) with the source's
    /// path; without one: the place's object is deleted. Nothing outside the table.
    void setTablePath(const cSchedulerPath* source, int32_t i);
    [[nodiscard]] int32_t getTableNum() const { return mSchedulerTableNum; }
    /// The scheduler of a language number; null outside 0-5.
    [[nodiscard]] const cSchedulerPath* getLanguageScheduler(uint32_t language) const;

    cSchedulerPath mBaseScheduler;
    cSchedulerPath mSoundScheduler;
    cSchedulerPath mLanguageJapanese;
    cSchedulerPath mLanguageEnglish;
    cSchedulerPath mLanguageFrench;
    cSchedulerPath mLanguageGermany;
    cSchedulerPath mLanguageItalian;
    cSchedulerPath mLanguageSpanish;
    /// Copied with the others; not properties and read by nothing.
    cSchedulerPath mSpare[3];

private:
    cSchedulerPath** mppSchedulerTable = nullptr;
    int32_t mSchedulerTableNum = 0;
};
