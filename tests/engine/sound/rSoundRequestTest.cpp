#include "tests/engine/sound/SoundTestFiles.h"

#include "engine/io/ZrMemoryStream.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRandom.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"

#include <gtest/gtest.h>

#include <cstring>

using rSoundRequestTest = cSoundTest;

namespace {

rSoundRequest* loadRequest(sResource* system, const char* path) {
    return static_cast<rSoundRequest*>(system->getResource(&rSoundRequest::DTI, path, sResource::LOAD_SYNC));
}

std::vector<uint8_t> rSoundRequestSaved(cResource* r) {
    ZrMemoryStream out(4096, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    EXPECT_TRUE(r->save(&out));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.getBuffer());
    return std::vector<uint8_t>(p, p + out.tell());
}

} // namespace

TEST_F(rSoundRequestTest, NumberIndexFindsTheLastRecordOfANumber) {
    writeNative("se\\r.srqr", makeSrqr({{3}, {7}, {7}, {0xFFFF}}, {}));
    rSoundRequest* r = loadRequest(mpSystem, "se\\r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getTable().mNumberIndexNum, 8u);
    EXPECT_EQ(r->findRequest(7), r->getRequest(2));
    EXPECT_EQ(r->findRequest(3), r->getRequest(0));
    EXPECT_EQ(r->findRequest(5), nullptr);
    EXPECT_EQ(r->findRequest(8), nullptr);
    EXPECT_EQ(r->findRequest(0xFFFF), nullptr);
    EXPECT_EQ(r->getRequest(4), nullptr);
    EXPECT_EQ(r->getRequest(0)->mData[2], 0x3C);
    r->release();
}

TEST_F(rSoundRequestTest, RequestsTheirBanksAndRandomTableAndGiveThemBackOnClear) {
    ZrLogCapture log; // bank archives and one bank are missing
    writeNative("se\\bank\\w.xsew", makeXsew(20, 0, 0));
    writeNative("se\\b0.sbkr", makeSbkr({{1, 0, 1}}, {{"se\\bank\\w", rSoundSourceMSADPCM::DTI.getId(), 0}}, {}));
    writeNative("sound\\se\\player\\pl008\\pl008_style00_random.srd", makeSrd({{1, 2, -1}}));
    writeNative("sound\\se\\enemy\\em000\\em000.srd", makeSrd({{1, 2, -1}}));
    // Record 1 asks for a table that does not exist (122); record 2 selects entry 121.
    writeNative("se\\r.srqr", makeSrqr({{1, 0}, {2, -1, 1, 122}, {3, 1, 1, 121}, {4, 0, 1, 0}}, {"se\\b0", "se\\b1"}));
    rSoundRequest* r = loadRequest(mpSystem, "se\\r");
    ASSERT_NE(r, nullptr);

    rSoundBank* bank = r->getBank(r->findRequest(1));
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(bank->getPath(), "se\\b0");
    EXPECT_EQ(r->getBank(r->findRequest(4)), bank);
    EXPECT_EQ(bank->mRefCount, 2);
    EXPECT_EQ(r->getBank(r->findRequest(2)), nullptr); // no bank
    EXPECT_EQ(r->getBank(r->findRequest(3)), nullptr); // missing bank: the table still loads
    ASSERT_NE(r->getRandom(), nullptr);
    EXPECT_STREQ(r->getRandom()->getPath(), "sound\\se\\player\\pl008\\pl008_style00_random");
    EXPECT_FALSE(isLoaded(&rSoundRandom::DTI, "sound\\se\\enemy\\em000\\em000"));

    r->release();
    EXPECT_FALSE(isLoaded(&rSoundBank::DTI, "se\\b0"));
    EXPECT_FALSE(isLoaded(&rSoundRandom::DTI, "sound\\se\\player\\pl008\\pl008_style00_random"));
    EXPECT_FALSE(isLoaded(&rSoundSourceMSADPCM::DTI, "se\\bank\\w"));
}

TEST(rSoundRequestRandomTable, PathsFollowTheirGroups) {
    struct Case {
        uint32_t mIndex;
        const char* mPath;
    };
    const Case cases[] = {
        {0, "sound\\se\\enemy\\em000\\em000"},
        {2, "sound\\se\\enemy\\em003\\em003_foot"},
        {25, "sound\\se\\enemy\\em021\\em021_5"},
        {39, "sound\\se\\enemy\\em037\\em037"},
        {40, "sound\\se\\obj\\ko000\\ko000"},
        {73, "sound\\se\\obj\\ko900\\ko900"},
        {76, "sound\\se\\player\\pl004\\pl004"},
        {89, "sound\\se\\room\\st214\\st214_sugoroku"},
        {96, "sound\\se\\room\\st303\\st303_ko000"},
        {113, "sound\\se\\room\\st703\\st703"},
        {114, "sound\\se\\system\\system00_random"},
        {116, "sound\\se\\player\\pl030\\pl030_core_random"},
        {121, "sound\\se\\player\\pl008\\pl008_style00_random"},
    };
    for (const Case& c : cases) EXPECT_STREQ(rSoundRequest::RANDOM_TABLE_PATH[c.mIndex], c.mPath) << c.mIndex;
}

TEST_F(rSoundRequestTest, SpeakerSetsResolveThroughTheirTables) {
    cSpeakerTables tables;
    tables.mbPresent = true;
    writeNative("se\\s.srqr", makeSrqr({{1, -1, 0, 0, 0}, {2}}, {}, tables));
    rSoundRequest* r = loadRequest(mpSystem, "se\\s");
    ASSERT_NE(r, nullptr);
    const cSoundRequestTable::SpeakerSet* set = r->getSpeakerSet(r->findRequest(1));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->mValue[1], 2u);
    ASSERT_NE(set->mpSpeaker, nullptr);
    // Speaker 1 uses curve 0, whose points start at point 0; speaker 0 uses curve 1 (points 2, 3).
    EXPECT_EQ(set->mpSpeaker[0].mValue[0], 0x10);
    ASSERT_NE(set->mpSpeaker[0].mpCurve, nullptr);
    EXPECT_EQ(set->mpSpeaker[0].mpCurve->mValue[1], 101u);
    EXPECT_EQ(set->mpSpeaker[0].mpCurve->mpPoint[1].mValue[0], 1003u);
    EXPECT_EQ(set->mpSpeaker[1].mpCurve->mpPoint[0].mValue[1], 2000u);
    EXPECT_EQ(r->getSpeakerSet(r->findRequest(2)), nullptr);
    r->release();
}

TEST_F(rSoundRequestTest, SavesTheLayoutItLoaded) {
    ZrLogCapture log;
    cSpeakerTables tables;
    tables.mbPresent = true;
    const std::vector<uint8_t> file =
        makeSrqr({{1, 1, 0, 0, 0}, {2, 0}, {9, -1, 1, 200}}, {"se\\bank0", "se\\bank_one"}, tables);
    writeNative("se\\s.srqr", file);
    rSoundRequest* r = loadRequest(mpSystem, "se\\s");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rSoundRequestSaved(r), file);
    r->release();

    // No requests: nothing written, and a success.
    writeNative("se\\e.srqr", makeSrqr({}, {}));
    rSoundRequest* empty = loadRequest(mpSystem, "se\\e");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->findRequest(0), nullptr);
    EXPECT_TRUE(rSoundRequestSaved(empty).empty());
    empty->release();
}

TEST_F(rSoundRequestTest, BrokenFilesFailWithTheirMessage) {
    ZrLogCapture log;
    cSpeakerTables tables;
    tables.mbPresent = true;
    const std::vector<uint8_t> good = makeSrqr({{1, 0, 0, 0, 0}}, {"se\\b"}, tables);
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return f;
    };
    const uint32_t tablesAt = (52 + 132 + 4 + 5 + 15) & ~15u;
    std::vector<uint8_t> header = good;
    header.resize(40);
    std::vector<uint8_t> noName = good;
    noName[52 + 132 + 4 + 4] = 'x'; // the name's zero: the last name runs to the end of the tables... and beyond
    noName.resize(52 + 132 + 4 + 5);
    struct Case {
        const char* mName;
        std::vector<uint8_t> mFile;
        const char* mMessage;
    };
    const Case cases[] = {
        {"magic", with(0, 0x52515254), "マジックが一致しません。 rSoundRequest se\\magic.srqr\n"},
        {"version", with(4, 2), "バージョンが一致しません。 rSoundRequest se\\version.srqr\n"},
        {"header", header, "rSoundRequest : header cut short. se\\header.srqr\n"},
        {"count", with(8, 0x40000000), "rSoundRequest : requests beyond the file. se\\count.srqr\n"},
        {"bank", with(52 + 84, 1000), "rSoundRequest : bank names beyond the file. se\\bank.srqr\n"},
        {"nametable", with(32, 0xFFFFFFFF), "rSoundRequest : bank names beyond the file. se\\nametable.srqr\n"},
        {"nameoffset", with(52 + 132, 0x7FFFFFFF), "rSoundRequest : bank name beyond the file. se\\nameoffset.srqr\n"},
        {"noname", noName, "rSoundRequest : bank name beyond the file. se\\noname.srqr\n"},
        {"tablecount", with(12, 1000), "rSoundRequest : speaker table beyond the file. se\\tablecount.srqr\n"},
        {"tableabsent", with(36, 0xFFFFFFFF), "rSoundRequest : speaker table beyond the file. se\\tableabsent.srqr\n"},
        {"set", with(52 + 124, 1), "rSoundRequest : request speaker set beyond its table. se\\set.srqr\n"},
        {"speakers", with(tablesAt + 4, 3), "rSoundRequest : speakers beyond their table. se\\speakers.srqr\n"},
        {"curve", with(tablesAt + 12 + 24, 2), "rSoundRequest : speaker curve beyond its table. se\\curve.srqr\n"},
        {"points", with(tablesAt + 12 + 56 + 16 + 12, 3), "rSoundRequest : curve points beyond their table. se\\points.srqr\n"},
    };
    for (const Case& c : cases) {
        log.clear();
        const std::string path = std::string("se\\") + c.mName;
        writeNative(path + ".srqr", c.mFile);
        EXPECT_EQ(loadRequest(mpSystem, path.c_str()), nullptr) << c.mName;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.mMessage)) << c.mName << ": " << log.text(ZrLog::CHANNEL_ERROR);
        // Nothing was requested for a file that failed.
        EXPECT_FALSE(isLoaded(&rSoundBank::DTI, "se\\b")) << c.mName;
    }
    writeNative("se\\good.srqr", good);
    rSoundRequest* r = loadRequest(mpSystem, "se\\good");
    ASSERT_NE(r, nullptr);
    r->release();
}
