#include "tools/arc_builder/cArcBuilder.h"

#include "engine/io/ZrCipher.h"
#include "engine/io/cResource.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <zlib.h>

namespace {
void putU16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
void putU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

uint32_t findTypeIn(const ZrDTI* parent, const std::string& ext) {
    for (const ZrDTI* d = parent->getChild(); d; d = d->getNext()) {
        if (!d->isAbstract()) {
            if (ZrObject* o = d->newInstance()) {
                const bool match = strcasecmp(static_cast<cResource*>(o)->getExtension(), ext.c_str()) == 0;
                delete o;
                if (match) return d->getId();
            }
        }
        if (const uint32_t id = findTypeIn(d, ext)) return id;
    }
    return 0;
}
} // namespace

void cArcBuilder::add(const std::string& path, uint32_t typeId, const void* data, size_t size, uint32_t qualityOffset) {
    Item item;
    item.mPath = path;
    item.mTypeId = typeId;
    item.mQualityOffset = qualityOffset & 7;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    item.mData.assign(p, p + size);
    mItems.push_back(std::move(item));
}

uint32_t cArcBuilder::findTypeId(const std::string& ext) { return findTypeIn(&cResource::DTI, ext); }

bool cArcBuilder::addFolder(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) files.push_back(it->path());
    }
    if (ec) {
        if (error) *error = "cannot read folder " + folder;
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string relative = fs::relative(file, folder).generic_string();
        const size_t slash = relative.rfind('/');
        const size_t dot = relative.find('.', slash == std::string::npos ? 0 : slash + 1);
        if (dot == std::string::npos) {
            if (error) *error = "no extension: " + relative;
            return false;
        }
        const std::string ext = relative.substr(dot + 1);
        const uint32_t typeId = findTypeId(ext);
        if (!typeId) {
            if (error) *error = "no resource class for ." + ext + ": " + relative;
            return false;
        }
        std::string path = relative.substr(0, dot);
        std::replace(path.begin(), path.end(), '/', '\\');
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        add(path, typeId, data.data(), data.size());
    }
    return true;
}

bool cArcBuilder::build(std::vector<uint8_t>& out, const char* key, int level, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (mItems.size() > 0xFFFF) return fail("more than 65535 entries");
    const uint32_t count = static_cast<uint32_t>(mItems.size());
    out.assign(8 + size_t(80) * count, 0);
    std::memcpy(out.data(), key ? "ARCC" : "ARC\0", 4);
    putU16(out, 4, 7);
    putU16(out, 6, count);
    for (uint32_t i = 0; i < count; ++i) {
        const Item& item = mItems[i];
        if (item.mPath.size() >= 64) return fail("path too long: " + item.mPath);
        if (item.mData.size() > 0x1FFFFFFF) return fail("entry too large: " + item.mPath);
        uLongf packed = compressBound(static_cast<uLong>(item.mData.size()));
        std::vector<uint8_t> z(packed);
        if (compress2(z.data(), &packed, item.mData.data(), static_cast<uLong>(item.mData.size()), level) != Z_OK)
            return fail("zlib failed: " + item.mPath);
        if (key) {
            while (out.size() % 8) out.push_back(0);
        }
        if (out.size() + packed > 0xFFFFFFFFull) return fail("archive beyond 4 GiB");
        const size_t entry = 8 + size_t(80) * i;
        std::memcpy(&out[entry], item.mPath.c_str(), item.mPath.size());
        putU32(out, entry + 64, item.mTypeId);
        putU32(out, entry + 68, static_cast<uint32_t>(packed));
        putU32(out, entry + 72, static_cast<uint32_t>(item.mData.size()) | (item.mQualityOffset << 29));
        putU32(out, entry + 76, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), z.begin(), z.begin() + static_cast<ptrdiff_t>(packed));
    }
    if (key) {
        while (out.size() % 8) out.push_back(0);
        ZrCipher cipher;
        cipher.setKey(key);
        if (!cipher.schedule()) return fail("no cipher schedule for the key");
        cipher.encrypt(out.data() + 8, out.data() + 8, static_cast<uint32_t>(out.size() - 8));
    }
    return true;
}

bool cArcBuilder::writeFile(const std::string& file, const char* key, std::string* error) const {
    std::vector<uint8_t> bytes;
    if (!build(bytes, key, 6, error)) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) *error = "cannot write " + file;
        return false;
    }
    return true;
}
