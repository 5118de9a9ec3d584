#pragma once
// Builds archives ("arc" files) from files in memory or from a folder: plain
// ("ARC") or enciphered ("ARCC") with a given key. Entries are stored in the
// order added, each as one zlib stream; in an enciphered archive every entry
// starts on an 8-byte boundary and everything after the header is enciphered.
//
//   cArcBuilder b;
//   b.addFolder("data/stage", &error);         // stage/a/b.tex -> entry "a\b", the class of "tex"
//   b.writeFile("stage.arc", nullptr, &error);
#include <cstdint>
#include <string>
#include <vector>

class cArcBuilder {
public:
    struct Item {
        std::string mPath; ///< resource path without extension, backslashes
        uint32_t mTypeId = 0;
        uint32_t mQualityOffset = 0; ///< 0 to 7
        std::vector<uint8_t> mData;
    };

    /// Adds one entry.
    void add(const std::string& path, uint32_t typeId, const void* data, size_t size, uint32_t qualityOffset = 0);
    /// Adds every file below `folder` (a host path): the entry path is the file's path
    /// relative to the folder without its extension, the class is the resource class whose
    /// extension matches. False (and `error`) for a file of no known class.
    bool addFolder(const std::string& folder, std::string* error);
    /// The archive's bytes; `key` non-null makes an enciphered archive. False for more than
    /// 65,535 entries, an entry path of 64 characters or more, or data beyond 4 GiB.
    bool build(std::vector<uint8_t>& out, const char* key = nullptr, int level = 6, std::string* error = nullptr) const;
    bool writeFile(const std::string& file, const char* key, std::string* error) const;

    const std::vector<Item>& getItems() const { return mItems; }
    /// The type id of the concrete resource class with extension `ext` (any case); 0 if none.
    static uint32_t findTypeId(const std::string& ext);

private:
    std::vector<Item> mItems;
};
