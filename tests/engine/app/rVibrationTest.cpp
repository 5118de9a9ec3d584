#include "engine/app/rVibration.h"
#include "engine/app/sVibration.h"
#include "engine/app/uCoord.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/sResource.h"
#include "tests/engine/app/VibFileBuilder.h"
#include "tests/engine/app/cTestVibration.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class rVibrationTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        std::filesystem::create_directories(mDir / "resource");
        std::filesystem::create_directories(mDir / "nativeDX10" / "vib");
        mpSystem = new sResource();
        mpSystem->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
    }
    void TearDown() override {
        delete mpSystem;
        ZrTempDirTest::TearDown();
    }
    /// Writes nativeDX10/vib/<name>.vib.
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(mDir / "nativeDX10" / "vib" / (name + ".vib"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    rVibration* load(const std::string& name) {
        const std::string path = "vib\\" + name;
        return static_cast<rVibration*>(mpSystem->getResource(&rVibration::DTI, path.c_str(), sResource::LOAD_SYNC));
    }
    /// True while the resource system holds the list at vib\<name>.
    bool isLoaded(const std::string& name) {
        const std::string path = "vib\\" + name;
        cResource* r = mpSystem->getResource(&rVibration::DTI, path.c_str(), sResource::LOAD_FIND_ONLY);
        if (r) r->release();
        return r != nullptr;
    }
    sResource* mpSystem = nullptr;
};

} // namespace

TEST_F(rVibrationTest, LoadsThroughTheResourceSystemAndSavesItsBytes) {
    EXPECT_EQ(mpSystem->findTypeByExtension("vib", true, nullptr, nullptr), &rVibration::DTI);

    VibFileBuilder b(2);
    b.setPad(0, 1.0f, 0.0f, 100, 0.5f, 0.5f, 50);
    b.setCamera(1, ZrVector3(0, 0.25f, 0), 0.5f, 40, 200, 20);
    const std::vector<uint8_t> file = b.bytes(30);
    write("common", file);
    rVibration* r = load("common");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mAttr, rVibration::DEFAULT_ATTR);
    const cVibrationList& list = r->getList();
    EXPECT_EQ(list.mListNum, 2u);
    EXPECT_EQ(list.mBaseFps, 30.0f);
    cVibrationList::PadRecord pad;
    ASSERT_TRUE(list.getPadRecord(list.getPadReference(0), &pad));
    EXPECT_EQ(pad.mLeftDuration, 100u);
    cVibrationList::CameraRecord camera;
    ASSERT_TRUE(list.getCameraRecord(list.getCameraReference(1), &camera));
    EXPECT_EQ(camera.mDuration, 200u);
    EXPECT_EQ(r->getResourceSize(), file.size() - cVibrationList::HEADER_SIZE + sizeof(rVibration));

    // The same path gives the same resource.
    rVibration* again = load("common");
    EXPECT_EQ(again, r);
    again->release();

    ZrMemoryStream out(256, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    ASSERT_TRUE(r->save(&out));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.getBuffer());
    EXPECT_EQ(std::vector<uint8_t>(p, p + out.tell()), file);

    // The vibration system plays an entry of the loaded list.
    sVibration vibration;
    EXPECT_GE(vibration.request(0, 1, 1, r), 0);
    vibration.stopAll();

    // Cleared: nothing to save, attributes back to their default.
    r->mAttr |= cResource::ATTR_HDD_CACHE;
    r->clear();
    EXPECT_EQ(r->mAttr, rVibration::DEFAULT_ATTR);
    EXPECT_FALSE(list.hasData());
    EXPECT_EQ(list.mListNum, 0u);
    EXPECT_FALSE(r->save(&out));
    r->release();
}

TEST_F(rVibrationTest, BrokenFilesFailTheLoadWithTheirMessage) {
    ZrLogCapture log;
    VibFileBuilder b(1);
    b.setPad(0, 1, 1, 10, 0, 0, 0);
    const std::vector<uint8_t> good = b.bytes();
    auto with = [&](uint32_t at, uint32_t v) {
        std::vector<uint8_t> f = good;
        VibFileBuilder::put(f, at, v);
        return f;
    };
    const std::string size = "リソースファイルのサイズが合いません、バージョンによって更新されている可能性があります。 ";
    struct Case {
        const char* mName;
        std::vector<uint8_t> mFile;
        std::string mMessage;
    };
    const Case cases[] = {
        {"magic", with(0, 0x00424957), "マジックが一致しません。 rVibration vib\\magic.vib\n"},
        {"version", with(4, 0x20110825), "バージョンが一致しません。 rVibration vib\\version.vib\n"},
        {"datasize", with(8, static_cast<uint32_t>(good.size())), size + "rVibration vib\\datasize.vib\n"},
        {"record", with(16, 0xFFFF01), size + "rVibration vib\\record.vib\n"},
    };
    for (const Case& c : cases) {
        log.clear();
        write(c.mName, c.mFile);
        EXPECT_EQ(load(c.mName), nullptr) << c.mName;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.mMessage)) << c.mName << ": " << log.text(ZrLog::CHANNEL_ERROR);
    }

    // An empty file never reaches the list through the resource system; an empty stream
    // handed to a loaded list fails with the size message and keeps what the list had.
    write("empty", {});
    EXPECT_EQ(load("empty"), nullptr);
    write("good", good);
    rVibration* r = load("good");
    ASSERT_NE(r, nullptr);
    log.clear();
    uint8_t nothing = 0;
    ZrMemoryStream empty(&nothing, 0, ZrMemoryStream::MODE_READ);
    EXPECT_FALSE(r->load(&empty));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{size + "rVibration vib\\good.vib\n"});
    EXPECT_EQ(r->getList().mListNum, 1u);
    r->release();
}

TEST_F(rVibrationTest, TheVibrationSystemHoldsReferencesOfItsOwn) {
    VibFileBuilder b(2);
    b.setPad(0, 1, 1, 1000000, 1, 1, 1000000); // plays until stopped
    b.setPad(1, 1, 1, 32, 1, 1, 32);            // ends by itself after a few frames
    write("held", b.bytes());
    rVibration* r = load("held");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->mRefCount, 1); // the caller's
    {
        cTestVibration v;
        // The default list: one reference, however often it is set.
        v.setVibration(r);
        v.setVibration(r);
        EXPECT_EQ(r->mRefCount, 2);
        // Each playing request one more, given back when it is stopped or ends by itself.
        const int32_t a = v.request(0, 1, 0x1);
        ASSERT_GE(v.request(1, 1, 0x2, r), 0);
        EXPECT_EQ(r->mRefCount, 4);
        v.stop(a);
        EXPECT_EQ(r->mRefCount, 3);
        v.frame(0);
        for (int i = 0; i < 4; ++i) v.frame(16);
        EXPECT_EQ(v.getPadVibrationNum(), 0u);
        EXPECT_EQ(r->mRefCount, 2);
        // Failed requests keep nothing, the one at a unit that is not alive included.
        uCoord dead;
        dead.die();
        EXPECT_EQ(v.request(2, 1, 0x1), -1);
        EXPECT_EQ(v.requestAtUnit(0, 1, 0x1, &dead, -1), -1);
        EXPECT_EQ(r->mRefCount, 2);

        // The caller and the default may let go while a request plays: the list lives on
        // until the request ends.
        const int32_t id = v.request(0, 1, 0x1);
        r->release();
        v.setVibration(nullptr);
        EXPECT_EQ(r->mRefCount, 1);
        v.frame(16);
        v.frame(16);
        EXPECT_EQ(v.getPadOutput(0).mLeft, 1.0f);
        v.stop(id);
        EXPECT_FALSE(isLoaded("held"));
    }

    // Reset and destruction give back the default's and the requests' references.
    r = load("held");
    ASSERT_NE(r, nullptr);
    {
        cTestVibration v;
        v.setVibration(r);
        ASSERT_GE(v.request(0, 1, 0x1), 0);
        EXPECT_EQ(r->mRefCount, 3);
        v.reset();
        EXPECT_EQ(r->mRefCount, 1);
        EXPECT_EQ(v.getVibration(), nullptr);
        EXPECT_EQ(v.getPadVibrationNum(), 0u);
        v.setVibration(r);
        ASSERT_GE(v.request(0, 1, 0x1), 0);
        EXPECT_EQ(r->mRefCount, 3);
    }
    EXPECT_EQ(r->mRefCount, 1);

    // The "mpVibration" property: the editor's setter and the serialiser's "resource" pairs
    // each leave the system one reference of its own; other classes are refused.
    {
        cTestVibration v;
        ZrPropertyList list;
        v.createProperty(&list);
        ZrProperty* entry = list.find("mpVibration");
        ASSERT_NE(entry, nullptr);
        entry->setObject(r);
        EXPECT_EQ(entry->getObject(), r);
        EXPECT_EQ(r->mRefCount, 2);
        entry->setObject(&v);
        EXPECT_EQ(v.getVibration(), r);
        entry->setObject(nullptr);
        EXPECT_EQ(r->mRefCount, 1);
        ZrProperty::CustomType* type = ZrProperty::findCustomType("resource");
        ASSERT_NE(type, nullptr);
        const ZrProperty::CustomType::Pair pairs[] = {{"rtype", "rVibration"}, {"path", "vib\\held"}};
        type->readPairs(entry, pairs, 2);
        EXPECT_EQ(v.getVibration(), r);
        EXPECT_EQ(r->mRefCount, 2);
    }
    EXPECT_EQ(r->mRefCount, 1);
    r->release();
}
