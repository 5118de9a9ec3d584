#pragma once
// Resource classes of the resource system's and the archives' tests.

#include "engine/io/cResource.h"
#include "engine/io/sResource.h"

#include "tests/support/ZrTestSupport.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

/// Reads its whole stream; the data must start with "BLOB".
class rTestBlob : public cResource {
    ZR_DTI_DECLARE(rTestBlob)
    const char* getExtension() override { return "blb"; }
    bool load(ZrStream* stream) override;
    bool setup() override {
        ++sSetupCount;
        return true;
    }
    std::vector<uint8_t> mData;
    static std::atomic<int> sSetupCount;
    /// Largest read `load` asks for; 0 reads the whole stream at once.
    static std::atomic<uint32_t> sReadStep;
    static std::atomic<int> sLoadsBegun;
};

/// A class whose file may be missing: created empty with load flag 0x40.
class rTestCreatable : public cResource {
    ZR_DTI_DECLARE(rTestCreatable)
    rTestCreatable() { mAttr = ATTR_CREATABLE; }
    const char* getExtension() override { return "crt"; }
    bool load(ZrStream*) override { return true; }
    bool createNew() override {
        mbCreated = true;
        return true;
    }
    bool mbCreated = false;
};

/// Loads only once the test opens the gate, so that a test can look at a request in flight.
class rTestGate : public cResource {
    ZR_DTI_DECLARE(rTestGate)
    const char* getExtension() override { return "gat"; }
    bool load(ZrStream* stream) override;
    static std::atomic<bool> sOpen;
    static std::atomic<int> sEntered; ///< loads begun
    static std::atomic<bool> sFail;   ///< the load fails once the gate opens
};

/// A temporary folder holding "resource" and "nativeDX10", and a resource system rooted there.
class cResourceTest : public ZrTempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Writes a file below the test folder (host separators).
    void writeFile(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    /// "BLOB" and `size` - 4 bytes of a pattern seeded by `seed`.
    static std::vector<uint8_t> blob(size_t size, uint32_t seed);
    /// Waits until the resource is loaded or failed and the loader is idle (at most ten seconds).
    bool waitLoaded(cResource* r);
    sResource* mpSystem = nullptr;
};
