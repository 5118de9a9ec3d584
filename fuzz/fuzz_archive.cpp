// The archive reader on arbitrary bytes, entry by entry and through the decode
// workers: no crash, hang or overrun, and a failed load leaves no member behind.
//
// Input: [road byte: bit 0 set = the decode workers][archive bytes...]. Entries of
// the class "fzb" read their whole stream in small pieces; a key provider is
// installed, so enciphered archives get as far as their data.
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <vector>

namespace {

class rFuzzBlob : public cResource {
    ZR_DTI_DECLARE(rFuzzBlob)
    const char* getExtension() override { return "fzb"; }
    bool load(ZrStream* stream) override {
        uint8_t piece[4096];
        uint32_t total = 0;
        while (const uint32_t n = stream->read(piece, sizeof(piece))) total += n;
        ZR_FUZZ_CHECK(total <= stream->getSize());
        return total > 0;
    }
};

/// A memory stream that claims background reads, which sends archives to the decode workers.
class cAsyncMemoryStream : public ZrMemoryStream {
public:
    cAsyncMemoryStream(void* data, uint32_t size) : ZrMemoryStream(data, size, MODE_READ) {}
    bool isAsync() override { return true; }
    uint32_t readAsync(void* dst, uint32_t count) override { return read(dst, count); }
};

bool provideKey(char* key, rArchive*) {
    std::strcpy(key, "FuzzArchiveKey");
    return true;
}

sResource* gSystem = nullptr;

} // namespace

ZR_DTI_DEFINE(rFuzzBlob, cResource, 0)

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    gSystem = new sResource();
    rArchive::sKeyProvider = &provideKey;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const bool parallel = data[0] & 1;
    std::vector<uint8_t> bytes(data + 1, data + size);
    rArchive* archive = static_cast<rArchive*>(gSystem->createRecord(&rArchive::DTI, "fuzz", 0, 2));
    ZR_FUZZ_CHECK(archive != nullptr);
    archive->mSize = static_cast<uint32_t>(bytes.size());
    bool ok;
    if (parallel) {
        cAsyncMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ok = archive->load(&stream);
    } else {
        ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        ok = archive->load(&stream);
    }
    for (uint32_t i = 0; i < archive->getEntryNum(); ++i) {
        if (cResource* m = archive->getEntry(i)) ZR_FUZZ_CHECK(m->isValid() && m->mRefCount >= 1);
    }
    (void)ok;
    archive->release();
    // Every member went with the archive: the table holds nothing from this input.
    ZR_FUZZ_CHECK(gSystem->getResource(&rArchive::DTI, "fuzz", 0) == nullptr);
    return 0;
}
