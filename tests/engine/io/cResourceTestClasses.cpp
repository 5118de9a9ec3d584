#include "tests/engine/io/cResourceTestClasses.h"

#include "engine/io/ZrFile.h"
#include "engine/io/ZrStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

ZR_DTI_DEFINE(rTestBlob, cResource, 0)
ZR_DTI_DEFINE(rTestCreatable, cResource, 0)
ZR_DTI_DEFINE(rTestGate, cResource, 0)

std::atomic<int> rTestBlob::sSetupCount{0};
std::atomic<uint32_t> rTestBlob::sReadStep{0};
std::atomic<int> rTestBlob::sLoadsBegun{0};
std::atomic<bool> rTestGate::sOpen{true};
std::atomic<int> rTestGate::sEntered{0};
std::atomic<bool> rTestGate::sFail{false};

bool rTestBlob::load(ZrStream* stream) {
    ++sLoadsBegun;
    mData.resize(stream->getSize());
    uint32_t got = 0;
    const uint32_t step = sReadStep.load();
    while (got < mData.size()) {
        uint32_t want = static_cast<uint32_t>(mData.size()) - got;
        if (step) want = std::min(want, step);
        const uint32_t n = stream->read(mData.data() + got, want);
        if (n == 0) return false;
        got += n;
    }
    if (mData.size() < 4 || std::memcmp(mData.data(), "BLOB", 4) != 0) {
        printMagicError();
        return false;
    }
    return true;
}

bool rTestGate::load(ZrStream*) {
    ++sEntered;
    while (!sOpen.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !sFail.load();
}

void cResourceTest::SetUp() {
    ZrTempDirTest::SetUp();
    std::filesystem::create_directories(mDir / "resource");
    std::filesystem::create_directories(mDir / "nativeDX10");
    mpSystem = new sResource();
    mpSystem->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
    rTestGate::sOpen = true;
}

void cResourceTest::TearDown() {
    rTestGate::sOpen = true;
    rTestGate::sFail = false;
    rTestBlob::sReadStep = 0;
    delete mpSystem;
    ZrTempDirTest::TearDown();
}

void cResourceTest::writeFile(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path p = mDir / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> cResourceTest::blob(size_t size, uint32_t seed) {
    std::vector<uint8_t> v(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Compressible but not trivially so: runs of small values.
        v[i] = static_cast<uint8_t>((x >> 16) % 23 + (i / 97) % 5);
    }
    if (size >= 4) std::memcpy(v.data(), "BLOB", 4);
    return v;
}

bool cResourceTest::waitLoaded(cResource* r) {
    for (int i = 0; i < 10000; ++i) {
        if ((r->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED)) && !mpSystem->isLoading())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
