#include "tests/engine/io/cResourceTestClasses.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/rArchive.h"
#include "tools/arc_builder/cArcBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>

namespace {
constexpr char kKey[] = "ArchiveTestKey#2024";

bool provideKey(char* key, rArchive*) {
    std::strcpy(key, kKey);
    return true;
}

void putU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

/// How an archive is read: on the calling thread (entry by entry) or by the loader thread
/// (the decode workers).
enum class Road { Sequential, Parallel };
/// How members are decoded: each in one call where its bytes are whole in memory
/// (libdeflate), or every one streamed through zlib.
enum class Decoder { Whole, Zlib };

struct ArchiveCase {
    Road mRoad;
    Decoder mDecoder;
};

/// Switches the decoder for one test; members decode whole again afterwards.
struct cDecoderScope {
    explicit cDecoderScope(Decoder d) { sResource::sWholeInflate = d == Decoder::Whole; }
    ~cDecoderScope() { sResource::sWholeInflate = true; }
    cDecoderScope(const cDecoderScope&) = delete;
    cDecoderScope& operator=(const cDecoderScope&) = delete;
};

/// Loading archives through the loader thread and checking their members.
class cArchiveTest : public cResourceTest {
protected:
    /// Loads an archive through the loader thread (the decode workers); null when it failed.
    rArchive* loadAsync(const std::string& name) {
        cResource* r = mpSystem->getResource(&rArchive::DTI, name.c_str(), sResource::LOAD_ASYNC);
        if (!r) return nullptr;
        EXPECT_TRUE(waitLoaded(r));
        if (r->getState() & cResource::STATE_FAILED) {
            r->release();
            return nullptr;
        }
        return static_cast<rArchive*>(r);
    }
    /// Every member is loaded and holds what was packed.
    void expectMembers(rArchive* a, const cArcBuilder& b) {
        ASSERT_EQ(a->getEntryNum(), b.getItems().size());
        for (uint32_t i = 0; i < a->getEntryNum(); ++i) {
            auto* m = static_cast<rTestBlob*>(a->getEntry(i));
            ASSERT_NE(m, nullptr) << i;
            EXPECT_EQ(m->getState() & cResource::STATE_LOADED, cResource::STATE_LOADED);
            EXPECT_STREQ(m->mPath, b.getItems()[i].mPath.c_str());
            EXPECT_EQ(m->mSize, b.getItems()[i].mData.size());
            EXPECT_TRUE(m->mData == b.getItems()[i].mData) << i;
            EXPECT_NE(m->mAttr & cResource::ATTR_RECORD, 0u);
        }
    }
};

class rArchiveTest : public cArchiveTest, public ::testing::WithParamInterface<ArchiveCase> {
protected:
    void SetUp() override {
        cResourceTest::SetUp();
        mDecoder = std::make_unique<cDecoderScope>(GetParam().mDecoder);
        mWholeBefore = sResource::WholeMember::getDecodedCount();
    }
    void TearDown() override {
        // Whole decoding is used when asked for (members of a loaded archive here), and
        // never when not.
        const uint32_t whole = sResource::WholeMember::getDecodedCount() - mWholeBefore;
        if (GetParam().mDecoder == Decoder::Zlib) {
            EXPECT_EQ(whole, 0u);
        } else if (mbExpectWhole) {
            EXPECT_GT(whole, 0u);
        }
        mDecoder.reset();
        rArchive::sKeyProvider = nullptr;
        rArchive::sEntryFilter = nullptr;
        cResourceTest::TearDown();
    }
    Road road() const { return GetParam().mRoad; }

    std::unique_ptr<cDecoderScope> mDecoder;
    uint32_t mWholeBefore = 0;
    bool mbExpectWhole = true; ///< false in tests that decode no member
    /// Three blobs: one small, two crossing 128 KiB windows.
    cArcBuilder members(const std::string& prefix = "m") {
        cArcBuilder b;
        for (uint32_t i = 0; i < 3; ++i) {
            const std::vector<uint8_t> data = blob(i == 0 ? 100 : 300000 + i * 70000, i + 10);
            b.add(prefix + "\\e" + std::to_string(i), rTestBlob::DTI.getId(), data.data(), data.size());
        }
        return b;
    }
    void writeArchive(const std::string& name, const std::vector<uint8_t>& bytes) {
        writeFile("nativeDX10/" + name + ".arc", bytes);
    }
    /// Writes `good` with the damage of `c`, as the archive named after the case.
    template <class Case>
    void writeDamaged(const std::vector<uint8_t>& good, const Case& c) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        writeArchive(c.name, bytes);
    }
    std::vector<uint8_t> build(const cArcBuilder& b, const char* key = nullptr) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_TRUE(b.build(out, key, 6, &error)) << error;
        return out;
    }
    /// Loads an archive by the road under test; null when the load failed.
    rArchive* load(const std::string& name, Road road) {
        if (road == Road::Sequential)
            return static_cast<rArchive*>(mpSystem->getResource(&rArchive::DTI, name.c_str(), sResource::LOAD_SYNC));
        return loadAsync(name);
    }
};

INSTANTIATE_TEST_SUITE_P(Roads, rArchiveTest,
                         ::testing::Values(ArchiveCase{Road::Sequential, Decoder::Whole},
                                           ArchiveCase{Road::Sequential, Decoder::Zlib},
                                           ArchiveCase{Road::Parallel, Decoder::Whole},
                                           ArchiveCase{Road::Parallel, Decoder::Zlib}),
                         [](const auto& info) {
                             return std::string(info.param.mRoad == Road::Sequential ? "Sequential" : "Parallel") +
                                    (info.param.mDecoder == Decoder::Whole ? "Whole" : "Zlib");
                         });

TEST_P(rArchiveTest, MembersAreLoadedAndFoundByOtherRequests) {
    const cArcBuilder b = members();
    writeArchive("pack", build(b));
    ZrLogCapture log;
    rArchive* a = load("pack", road());
    ASSERT_NE(a, nullptr);
    expectMembers(a, b);
    EXPECT_EQ(a->getTotalSize(), 100u + 370000u + 440000u);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_INFO, "====Archive profile result. pack 810100byte "));
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_ERROR).empty());

    // Members are found like resources of their own; releasing the archive releases them,
    // and a member still held elsewhere stays alive.
    cResource* held = mpSystem->getResource(&rTestBlob::DTI, "m\\e1", 0);
    EXPECT_EQ(held, a->getEntry(1));
    EXPECT_EQ(held->mRefCount, 2);
    a->release();
    EXPECT_EQ(held->mRefCount, 1);
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "m\\e0", 0), nullptr);
    held->release();
}

TEST_P(rArchiveTest, EncipheredArchiveNeedsItsKey) {
    const cArcBuilder b = members("c");
    writeArchive("secret", build(b, kKey));
    {
        ZrLogCapture log;
        EXPECT_EQ(load("secret", road()), nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "暗号化キーが設定されていません\n"));
    }
    rArchive::sKeyProvider = &provideKey;
    rArchive* a = load("secret", road());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEnciphered());
    expectMembers(a, b);
    a->release();
}

TEST_P(rArchiveTest, EntriesStoredOutOfOrderStillLoad) {
    cArcBuilder b = members();
    std::vector<uint8_t> bytes = build(b);
    // Table order e2, e1, e0 while the data stays in e0, e1, e2 order.
    std::swap_ranges(bytes.begin() + 8, bytes.begin() + 88, bytes.begin() + 168);
    writeArchive("reversed", bytes);
    rArchive* a = load("reversed", road());
    ASSERT_NE(a, nullptr);
    for (uint32_t i = 0; i < 3; ++i) {
        auto* m = static_cast<rTestBlob*>(a->getEntry(i));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->mData == b.getItems()[2 - i].mData) << i;
    }
    a->release();
}

TEST_P(rArchiveTest, EmptyArchiveLoads) {
    mbExpectWhole = false;
    writeArchive("empty", build(cArcBuilder()));
    ZrLogCapture log;
    rArchive* a = load("empty", road());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getEntryNum(), 0u);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_INFO, "====Archive profile result. empty 0byte "));
    a->release();
}

TEST_P(rArchiveTest, EntryQualityFollowsTheArchiveAndTheOffset) {
    cArcBuilder b;
    const std::vector<uint8_t> data = blob(50, 1);
    b.add("q\\seven", rTestBlob::DTI.getId(), data.data(), data.size(), 7);
    b.add("q\\zero", rTestBlob::DTI.getId(), data.data(), data.size(), 0);
    writeArchive("quality", build(b));
    const uint32_t quality0 = road() == Road::Sequential ? sResource::LOAD_SYNC | sResource::LOAD_QUALITY_0
                                                              : sResource::LOAD_ASYNC | sResource::LOAD_QUALITY_0;
    auto* a = static_cast<rArchive*>(mpSystem->getResource(&rArchive::DTI, "quality", quality0));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(waitLoaded(a));
    ASSERT_NE(a->getEntry(0), nullptr);
    EXPECT_EQ(a->getEntry(0)->getQuality(), 4u); // 0 + 7 - 2, limited to 4
    EXPECT_EQ(a->getEntry(1)->getQuality(), 0u);
    a->release();
    a = load("quality", road()); // default quality 2: the stored offsets
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getEntry(0)->getQuality(), 4u);
    EXPECT_EQ(a->getEntry(1)->getQuality(), 0u);
    a->release();
}

TEST_P(rArchiveTest, MembersAlreadyLoadedAreReusedWithoutNewSetup) {
    const cArcBuilder b = members();
    writeArchive("first", build(b));
    writeArchive("second", build(b));
    rArchive* a = load("first", road());
    ASSERT_NE(a, nullptr);
    const int setups = rTestBlob::sSetupCount.load();
    rArchive* again = load("second", road());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(rTestBlob::sSetupCount.load(), setups);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(again->getEntry(i), a->getEntry(i));
    again->release();
    a->release();
}

/// One bad archive: how it is made, and a line the failure must print.
struct BadCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
    const char* message;
};

const BadCase kBadCases[] = {
    {"version6", [](std::vector<uint8_t>& v) { v[4] = 6; }, "バージョンが一致しません。 rArchive version6.arc\n"},
    {"magic", [](std::vector<uint8_t>& v) { std::memcpy(v.data(), "ARCX", 4); },
     "マジックが一致しません。 rArchive magic.arc\n"},
    {"count", [](std::vector<uint8_t>& v) { v[6] = 0xFF; v[7] = 0xFF; }, "Load failed(Archive). count.arc\n"},
    {"cut", [](std::vector<uint8_t>& v) { v.resize(8 + 80 + 40); }, "Load failed(Archive). cut.arc\n"},
    {"offset", [](std::vector<uint8_t>& v) { putU32(v, 8 + 80 + 76, 0xFFFFFFF0u); }, "Load failed(Archive). m\\e1.blb\n"},
    {"insidetable", [](std::vector<uint8_t>& v) { putU32(v, 8 + 76, 12); }, "Load failed(Archive). m\\e0.blb\n"},
    {"size", [](std::vector<uint8_t>& v) { putU32(v, 8 + 160 + 68, 0x7FFFFFFFu); }, "Load failed(Archive). m\\e2.blb\n"},
    {"zerosize", [](std::vector<uint8_t>& v) { putU32(v, 8 + 68, 0); }, "Load failed(Archive). m\\e0.blb\n"},
    {"corrupt", [](std::vector<uint8_t>& v) {
         // The second entry's data after its zlib header.
         const uint32_t at = uint32_t(v[8 + 80 + 76]) | uint32_t(v[8 + 80 + 77]) << 8 | uint32_t(v[8 + 80 + 78]) << 16;
         for (uint32_t i = at + 2; i < at + 400; ++i) v[i] ^= 0x5A;
     },
     "Load failed(Archive). m\\e1.blb\n"},
    // The first entry's stream holds one byte more than its table size: it fills the entry
    // without ending.
    {"longstream", [](std::vector<uint8_t>& v) { v[8 + 72] = 99; }, "Load failed(Archive). m\\e0.blb\n"},
};

TEST_P(rArchiveTest, BadArchivesFailWithTheirMessage) {
    const std::vector<uint8_t> good = build(members());
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.name);
        writeDamaged(good, c);
        ZrLogCapture log;
        EXPECT_EQ(load(c.name, road()), nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.message)) << log.text(ZrLog::CHANNEL_ERROR);
        // Nothing of a failed archive stays in the table.
        EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "m\\e0", 0), nullptr);
    }
}

/// A 32-bit field of entry `i`'s table record: 68 compressed size, 72 size, 76 data offset.
uint32_t archiveEntryField(const std::vector<uint8_t>& v, uint32_t i, uint32_t field) {
    const size_t at = 8 + 80 * size_t(i) + field;
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

/// Damage to the second member's zlib stream, each kind a different failure of zlib.
const BadCase kStreamDamage[] = {
    // Bits flipped after the zlib header: a bad block.
    kBadCases[8],
    // The stream goes on one byte past its entry's size.
    kBadCases[9],
    // Its check value is wrong.
    {"check", [](std::vector<uint8_t>& v) {
         v[archiveEntryField(v, 1, 76) + archiveEntryField(v, 1, 68) - 1] ^= 0x01;
     },
     "Load failed(Archive). m\\e1.blb\n"},
    // The table gives it half its data: zlib runs out of input.
    {"cutdata", [](std::vector<uint8_t>& v) { putU32(v, 8 + 80 + 68, archiveEntryField(v, 1, 68) / 2); },
     "Load failed(Archive). m\\e1.blb\n"},
    // The table gives it more bytes than its stream holds: the stream ends early.
    {"shortstream", [](std::vector<uint8_t>& v) { putU32(v, 8 + 80 + 72, archiveEntryField(v, 1, 72) + 4096); },
     "Load failed(Archive). m\\e1.blb\n"},
};

TEST_P(rArchiveTest, DamagedMembersFailAlikeOnBothDecoders) {
    const std::vector<uint8_t> good = build(members());
    for (const BadCase& c : kStreamDamage) {
        SCOPED_TRACE(c.name);
        writeDamaged(good, c);
        // Members read whole by their loader, and in odd pieces.
        for (uint32_t step : {0u, 777u}) {
            SCOPED_TRACE(step);
            rTestBlob::sReadStep = step;
            std::string errors[2];
            for (Decoder d : {Decoder::Whole, Decoder::Zlib}) {
                cDecoderScope scope(d);
                ZrLogCapture log;
                EXPECT_EQ(load(c.name, road()), nullptr);
                EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.message)) << log.text(ZrLog::CHANNEL_ERROR);
                errors[d == Decoder::Whole ? 0 : 1] = log.text(ZrLog::CHANNEL_ERROR);
            }
            // The same lines, zlib's message and code among them.
            EXPECT_EQ(errors[0], errors[1]);
        }
    }
    // Sound members read in pieces, by the decoder under test.
    cDecoderScope decoder(GetParam().mDecoder);
    mWholeBefore = sResource::WholeMember::getDecodedCount();
    rTestBlob::sReadStep = 777;
    const cArcBuilder b = members();
    writeArchive("pieces", build(b));
    rArchive* a = load("pieces", road());
    ASSERT_NE(a, nullptr);
    expectMembers(a, b);
    a->release();
}

TEST_P(rArchiveTest, UnknownEntryClass) {
    cArcBuilder b = members();
    const std::vector<uint8_t> data = blob(10, 9);
    // An id no class has, then the id of a class that is no resource.
    b.add("odd\\nothing", 0x1234567, data.data(), data.size());
    b.add("odd\\system", sResource::DTI.getId(), data.data(), data.size());
    writeArchive("odd", build(b));
    ZrLogCapture log;
    rArchive* a = load("odd", road());
    if (road() == Road::Sequential) {
        // Entry by entry, the load stops at the first entry of no known class.
        EXPECT_EQ(a, nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Invalid resource type. 19088743(odd\\nothing)\n"));
    } else {
        // The workers report such entries and go on.
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "DTI loading failed [type:19088743,path:odd\\nothing]\n"));
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "DTI loading failed [type:"));
        EXPECT_NE(a->getEntry(2), nullptr);
        EXPECT_EQ(a->getEntry(3), nullptr);
        EXPECT_EQ(a->getEntry(4), nullptr);
        a->release();
    }
}

TEST_P(rArchiveTest, EntryFilterSkipsEntries) {
    writeArchive("filtered", build(members()));
    rArchive::sEntryFilter = [](void*, const char* archive, const ZrDTI*, const char* entry) {
        return !(std::strcmp(archive, "filtered") == 0 && std::strcmp(entry, "m\\e1") == 0);
    };
    ZrLogCapture log;
    rArchive* a = load("filtered", road());
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->getEntry(0), nullptr);
    EXPECT_EQ(a->getEntry(1), nullptr);
    EXPECT_NE(a->getEntry(2), nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_INFO, "Load skip: m\\e1\n"));
    a->release();
}

TEST_F(cResourceTest, ArchiveCancelledWhileDecodingFails) {
    cArcBuilder b;
    const std::vector<uint8_t> data = blob(2000, 4);
    b.add("g\\gate", rTestGate::DTI.getId(), data.data(), data.size());
    for (int i = 0; i < 6; ++i) b.add("g\\b" + std::to_string(i), rTestBlob::DTI.getId(), data.data(), data.size());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(b.build(bytes));
    writeFile("nativeDX10/gated.arc", bytes);
    rTestGate::sOpen = false;
    rTestGate::sEntered = 0;
    ZrLogCapture log;
    cResource* a = mpSystem->getResource(&rArchive::DTI, "gated", sResource::LOAD_ASYNC);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 10000 && rTestGate::sEntered.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(rTestGate::sEntered.load(), 1);
    a->addState(cResource::STATE_CANCELLED);
    rTestGate::sOpen = true;
    ASSERT_TRUE(waitLoaded(a));
    EXPECT_EQ(a->getState() & cResource::STATE_FAILED, cResource::STATE_FAILED);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "IResource->executeDecode Failed\n"));
    EXPECT_EQ(static_cast<rArchive*>(a)->getEntryNum(), 0u);
    a->release();
    // No member outlives the failed archive.
    EXPECT_EQ(mpSystem->getResource(&rTestGate::DTI, "g\\gate", 0), nullptr);
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "g\\b0", 0), nullptr);
}

/// A resource system with the smallest read ring, and an archive of mixed members: small
/// ones between members whose compressed data alone is larger than the ring.
class cSmallRingTest : public cArchiveTest, public ::testing::WithParamInterface<Decoder> {
protected:
    static constexpr uint32_t kRing = 0x80000;
    void SetUp() override {
        cResourceTest::SetUp();
        delete mpSystem;
        mpSystem = new sResource(kRing);
        mpSystem->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
        mDecoder = std::make_unique<cDecoderScope>(GetParam());
    }
    void TearDown() override {
        mDecoder.reset();
        cResourceTest::TearDown();
    }
    std::unique_ptr<cDecoderScope> mDecoder;
    cArcBuilder mixed(const std::string& prefix) {
        static const size_t kSizes[] = {100, 1300000, 5000, 1200000, 70000, 1600000, 8, 1100000, 300};
        cArcBuilder b;
        for (size_t i = 0; i < std::size(kSizes); ++i) {
            const std::vector<uint8_t> data = blob(kSizes[i], uint32_t(i) + 40);
            b.add(prefix + "\\e" + std::to_string(i), rTestBlob::DTI.getId(), data.data(), data.size());
        }
        return b;
    }
    /// Writes the archive; returns its bytes. `larger`: members whose compressed data must
    /// outgrow the ring.
    std::vector<uint8_t> write(const std::string& name, const cArcBuilder& b, uint32_t larger = 3) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(b.build(bytes, nullptr, 6, &error)) << error;
        // The fixture is only worth its time while members outgrow the ring.
        uint32_t found = 0;
        for (size_t i = 0; i < b.getItems().size(); ++i) found += readU32(bytes, 8 + 80 * i + 68) > kRing;
        EXPECT_GE(found, larger);
        writeFile("nativeDX10/" + name + ".arc", bytes);
        return bytes;
    }
    /// Requests "<name>": a closed gate member first, then a member whose compressed data
    /// outgrows the ring, then a small one; returns once the gate's load and the big
    /// member's load have both begun. The gate holds the oldest job, so the big member
    /// cannot have all its data while the gate stays closed.
    cResource* startGated(const std::string& name) {
        cArcBuilder b;
        const std::vector<uint8_t> gate = blob(2000, 4), big = blob(1300000, 41), after = blob(500, 42);
        b.add(name + "\\gate", rTestGate::DTI.getId(), gate.data(), gate.size());
        b.add(name + "\\big", rTestBlob::DTI.getId(), big.data(), big.size());
        b.add(name + "\\after", rTestBlob::DTI.getId(), after.data(), after.size());
        write(name, b, 1);
        rTestGate::sOpen = false;
        rTestGate::sEntered = 0;
        rTestBlob::sLoadsBegun = 0;
        cResource* a = mpSystem->getResource(&rArchive::DTI, name.c_str(), sResource::LOAD_ASYNC);
        EXPECT_NE(a, nullptr);
        for (int i = 0; i < 10000 && (rTestGate::sEntered.load() == 0 || rTestBlob::sLoadsBegun.load() == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(rTestBlob::sLoadsBegun.load(), 1);
        return a;
    }
    static uint32_t readU32(const std::vector<uint8_t>& v, size_t at) {
        return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
    }
};

INSTANTIATE_TEST_SUITE_P(Decoders, cSmallRingTest, ::testing::Values(Decoder::Whole, Decoder::Zlib),
                         [](const auto& info) { return info.param == Decoder::Whole ? "Whole" : "Zlib"; });

TEST_P(cSmallRingTest, MembersLargerThanTheRingDecodeWhole) {
    // Whole-member reads, and small odd reads that leave zlib holding part of a chunk
    // between two calls.
    for (uint32_t step : {0u, 777u}) {
        SCOPED_TRACE(step);
        rTestBlob::sReadStep = step;
        const std::string name = "mixed" + std::to_string(step);
        const cArcBuilder b = mixed(name);
        write(name, b);
        ZrLogCapture log;
        rArchive* a = loadAsync(name);
        ASSERT_NE(a, nullptr) << log.text(ZrLog::CHANNEL_ERROR);
        expectMembers(a, b);
        EXPECT_TRUE(log.lines(ZrLog::CHANNEL_ERROR).empty()) << log.text(ZrLog::CHANNEL_ERROR);
        a->release();
    }
}

TEST_P(cSmallRingTest, CorruptMemberAmongLargeOnesFailsTheArchiveAndTheNextLoads) {
    const cArcBuilder b = mixed("bad");
    std::vector<uint8_t> bytes = write("bad", b);
    // Damage near the end of the fourth member's data: by then the workers have taken the
    // members after it, and the sixth, larger than the ring, is still waiting for data.
    const uint32_t at = readU32(bytes, 8 + 80 * 3 + 76), packed = readU32(bytes, 8 + 80 * 3 + 68);
    for (uint32_t i = at + packed / 10 * 9; i < at + packed / 10 * 9 + 400; ++i) bytes[i] ^= 0x5A;
    writeFile("nativeDX10/bad.arc", bytes);
    {
        ZrLogCapture log;
        EXPECT_EQ(loadAsync("bad"), nullptr);
        const std::string errors = log.text(ZrLog::CHANNEL_ERROR);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "inflate: ")) << errors;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "[rArchive::DecompressStream]\n")) << errors;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Load failed(Archive). bad\\e3.blb\n")) << errors;
        // Members other workers had taken are fed to their end, not cut off as failed.
        const auto lines = log.lines(ZrLog::CHANNEL_ERROR);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const auto& line) { return line.find("Load failed(Archive). bad\\e") == 0; }),
                  1)
            << errors;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "IResource->executeDecode Failed\n")) << errors;
        // No member, decoded or not, outlives the failed archive.
        for (const char* path : {"bad\\e0", "bad\\e3", "bad\\e8"})
            EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, path, 0), nullptr) << path;
    }
    // The decode state is whole again for the next archive.
    const cArcBuilder good = mixed("good");
    write("good", good);
    rArchive* a = loadAsync("good");
    ASSERT_NE(a, nullptr);
    expectMembers(a, good);
    a->release();
}

TEST_P(cSmallRingTest, FailedEntryLetsMembersAlreadyTakenFinish) {
    rTestGate::sFail = true;
    ZrLogCapture log;
    cResource* a = startGated("f");
    ASSERT_NE(a, nullptr);
    rTestGate::sOpen = true;
    ASSERT_TRUE(waitLoaded(a));
    EXPECT_NE(a->getState() & cResource::STATE_FAILED, 0u);
    const std::string errors = log.text(ZrLog::CHANNEL_ERROR);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Load failed(Archive). f\\gate.gat\n")) << errors;
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "IResource->executeDecode Failed\n")) << errors;
    // The big member, taken before the failure, is still fed to its end; the one after it is
    // never taken.
    EXPECT_FALSE(log.contains(ZrLog::CHANNEL_ERROR, "f\\big")) << errors;
    EXPECT_EQ(rTestBlob::sLoadsBegun.load(), 1);
    a->release();
}

TEST_P(cSmallRingTest, ShutdownStopsAWorkerWaitingForData) {
    ZrLogCapture log;
    cResource* a = startGated("q");
    ASSERT_NE(a, nullptr);
    a->release(); // the loader's own reference keeps it until the load ends
    // The big member waits for data no one will read: the shutdown must end that wait, and
    // only then does the gate open.
    std::thread closing([this] { delete mpSystem; });
    for (int i = 0; i < 10000 && !log.contains(ZrLog::CHANNEL_ERROR, "Load failed(Archive). q\\big.blb\n"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Load failed(Archive). q\\big.blb\n")) << log.text(ZrLog::CHANNEL_ERROR);
    rTestGate::sOpen = true;
    closing.join();
    mpSystem = nullptr;
    EXPECT_FALSE(log.contains(ZrLog::CHANNEL_ERROR, "Resource leak"));
}

TEST_F(cResourceTest, ReferenceListFindsOnlyLiveResources) {
    writeFile("resource/live.blb", blob(30, 2));
    cResource* live = mpSystem->getResource(&rTestBlob::DTI, "live", sResource::LOAD_SYNC);
    ASSERT_NE(live, nullptr);
    std::vector<uint8_t> v(8 + 16);
    std::memcpy(v.data(), "ARCS", 4);
    v[4] = 7;
    v[6] = 2;
    putU32(v, 8, static_cast<uint32_t>(live->mID));
    putU32(v, 12, static_cast<uint32_t>(live->mID >> 32));
    putU32(v, 16, sResource::hashPath("gone"));
    putU32(v, 20, rTestBlob::DTI.getId());
    writeFile("nativeDX10/refs.arc", v);
    ZrLogCapture log;
    auto* a = static_cast<rArchive*>(mpSystem->getResource(&rArchive::DTI, "refs", sResource::LOAD_SYNC));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getEntry(0), live);
    EXPECT_EQ(a->getEntry(1), nullptr);
    EXPECT_EQ(live->mRefCount, 2);
    EXPECT_TRUE(log.all().empty());
    a->release();
    EXPECT_EQ(live->mRefCount, 1);
    live->release();
}

TEST_F(cResourceTest, ArchiveBuilderPacksAFolder) {
    writeFile("src/a/one.blb", blob(40, 1));
    writeFile("src/two.blb", blob(50, 2));
    cArcBuilder b;
    std::string error;
    ASSERT_TRUE(b.addFolder((mDir / "src").string(), &error)) << error;
    ASSERT_EQ(b.getItems().size(), 2u);
    EXPECT_EQ(b.getItems()[0].mPath, "a\\one");
    EXPECT_EQ(b.getItems()[0].mTypeId, rTestBlob::DTI.getId());
    EXPECT_EQ(b.getItems()[1].mPath, "two");
    ASSERT_TRUE(b.writeFile((mDir / "nativeDX10" / "folder.arc").string(), nullptr, &error)) << error;
    auto* a = static_cast<rArchive*>(mpSystem->getResource(&rArchive::DTI, "folder", sResource::LOAD_SYNC));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<rTestBlob*>(a->getEntry(1))->mData, blob(50, 2));
    a->release();

    writeFile("odd/x.unknownext", blob(4, 1));
    cArcBuilder c;
    EXPECT_FALSE(c.addFolder((mDir / "odd").string(), &error));
}
} // namespace
