#include "platform/clipboard/ZrPlatformClipboard.h"

#include <map>
#include <mutex>

namespace {
std::mutex sLock;
bool sOpen = false;
std::map<uint32_t, std::vector<char>> sData;
} // namespace

bool ZrPlatformClipboard::open() {
    std::lock_guard<std::mutex> guard(sLock);
    if (sOpen) return false;
    sOpen = true;
    return true;
}

void ZrPlatformClipboard::close() {
    std::lock_guard<std::mutex> guard(sLock);
    sOpen = false;
}

bool ZrPlatformClipboard::empty() {
    std::lock_guard<std::mutex> guard(sLock);
    if (!sOpen) return false;
    sData.clear();
    return true;
}

bool ZrPlatformClipboard::setData(uint32_t format, const void* data, uint32_t size) {
    std::lock_guard<std::mutex> guard(sLock);
    if (!sOpen) return false;
    const char* bytes = static_cast<const char*>(data);
    sData[format].assign(bytes, bytes + size);
    return true;
}

const char* ZrPlatformClipboard::getData(uint32_t format, uint32_t* size) {
    std::lock_guard<std::mutex> guard(sLock);
    *size = 0;
    if (!sOpen) return nullptr;
    auto it = sData.find(format);
    if (it == sData.end()) return nullptr;
    *size = static_cast<uint32_t>(it->second.size());
    return it->second.data();
}
