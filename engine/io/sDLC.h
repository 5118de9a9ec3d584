#pragma once
// The content-package system: additional content packages serve files as if
// they lay in the file system. The constructor installs the eight
// `ZrFilePackageHooks` of the file layer; every file open then asks whether a
// package holds the path, and a file a package holds is opened, sized, read,
// sought and closed through this system. The destructor clears the hooks.
//
// A package is a table of named entries at known offsets inside one stream.
// A path is held by an entry when the entry's name occurs anywhere in the path,
// letters A to Z compared without case (bytes of 0x80 and above as they are).
// An entry's size is the next entry's offset minus its own (the table's end
// offset for the last one).
//
// Nothing in the game adds a package, so the list stays empty and every file
// comes from the file system; `addPackage` is the door a provider (and the
// tests) use.
//
// Handle ids: bits 0-15 the entry index, bits 16-23 the slot number (0 to 254,
// the lowest one no open handle of the same entry uses), bits 24-31 the
// package index. Package indexes stay below 128 so that an id is never
// negative (the file layer takes a negative id as a refusal).
//
// Threads: the hooks run on any thread that opens or reads a file; one
// recursive lock guards both lists and every handle. Size and the path
// question read the package list without it: packages are added before files
// are opened through them.

#include "engine/core/ZrArray.h"
#include "engine/core/ZrObject.h"

#include <cstdint>
#include <mutex>

class ZrStream;

class sDLC : public ZrObject {
    ZR_DTI_DECLARE(sDLC)

    static constexpr uint32_t PACKAGE_MAX = 128;
    static constexpr uint32_t ENTRY_MAX = 0x10000;
    static constexpr uint32_t SLOT_MAX = 255; ///< slots 0 to 254

    /// One named entry of a package's table, as a provider describes it.
    struct Entry {
        uint32_t mValue = 0;          ///< a word the provider keeps with the entry
        const char* mpName = nullptr; ///< copied by `addPackage`
        uint32_t mOffset = 0;         ///< where the entry's data starts in the stream
    };

    /// Installs the file-package hooks and publishes the instance.
    sDLC();
    /// Clears the hooks and deletes every handle and package record.
    ~sDLC() override;

    /// The one instance, or null.
    [[nodiscard]] static sDLC* getInstance() { return spInstance; }

    /// Appends a package over `stream` (not owned; it must outlive the package) with a
    /// copy of its entry table. The entries' offsets must not decrease and must not pass
    /// `endOffset`, and an entry needs a non-empty name; otherwise, or past `PACKAGE_MAX`
    /// packages or `ENTRY_MAX` entries, the package is refused with a printed reason.
    [[nodiscard]] bool addPackage(ZrStream* stream, const Entry* entries, uint32_t entryNum, uint32_t endOffset);
    [[nodiscard]] uint32_t getPackageNum() const { return mPackages.mLength; }
    [[nodiscard]] uint32_t getHandleNum() const { return mHandles.mLength; }

    /// Whether a package replaces the resource at `path`.`extension` (writing the new
    /// path to `dst`): no package does, so always false.
    bool isReplaced(char* dst, const char* path, const char* extension);

    /// The per-frame step: nothing to do.
    void move();

    /// Deletes every handle and package record.
    void clear();

    // The hooks' work, on the instance.
    [[nodiscard]] bool isPackagePath(const char* path) const;
    [[nodiscard]] int32_t open(const char* path);
    [[nodiscard]] uint32_t getSize(int32_t id) const;
    uint32_t read(int32_t id, void* dst, uint32_t count, bool background);
    uint32_t seek(int32_t id, uint32_t offset, uint32_t origin);
    void close(int32_t id);
    void wait(int32_t id);

private:
    class Package;
    class Handle;

    /// The package and entry an id names, or false when it names none.
    bool resolve(int32_t id, Package** package, uint32_t* entry) const;
    Handle* findHandle(int32_t id) const;

    mutable std::recursive_mutex mLock;
    ZrArray mPackages; ///< of `Package`, in search order; owned
    ZrArray mHandles;  ///< of `Handle`; owned
    static sDLC* spInstance;
};
