#include "tests/engine/sound/SoundTestFiles.h"

#include "engine/io/ZrMemoryStream.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using rSoundStreamRequestTest = cSoundTest;

namespace {

rSoundStreamRequest* loadStreams(sResource* system, const char* path) {
    return static_cast<rSoundStreamRequest*>(
        system->getResource(&rSoundStreamRequest::DTI, path, sResource::LOAD_SYNC));
}

std::vector<uint8_t> rSoundStreamRequestSaved(cResource* r) {
    ZrMemoryStream out(4096, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    EXPECT_TRUE(r->save(&out));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.getBuffer());
    return std::vector<uint8_t>(p, p + out.tell());
}

uint32_t adpcm() { return rSoundSourceMSADPCM::DTI.getId(); }

cStqrStream stream(const std::string& name, uint32_t classId, uint32_t format0 = 0) {
    cStqrStream s;
    s.mName = name;
    s.mClassId = classId;
    for (uint32_t k = 0; k < 7; ++k) s.mFormat[k] = format0 ? format0 + k : 0;
    return s;
}

} // namespace

TEST_F(rSoundStreamRequestTest, KindZeroSourcesLoadWithTheTableInMemoryOthersOnFirstUse) {
    const std::vector<uint8_t> music = makeXsew(200, 0, 0);
    writeNative("sound\\bgm\\m0.xsew", music);
    writeNative("sound\\voice\\v1.xsew", makeXsew(64, 0, 0));
    writeNative("sound\\voice\\v2.xsew", makeXsew(64, 0, 0));
    // Stream 0 plays with the table; 1 and 2 stream with wider options; 3 is of another kind;
    // 4 keeps the default class, whose files this build does not read.
    writeNative("se\\t.stqr",
                makeStqr({stream("sound\\bgm\\m0", adpcm(), 10), stream("sound\\voice\\v1", adpcm(), 20),
                          stream("sound\\voice\\v2", adpcm()), stream("sound\\voice\\v3", adpcm()),
                          stream("sound\\voice\\v4", rSoundSourceOggVorbis::DTI.getId())},
                         {{5, 0, 0},
                          {6, 1, 1, 2},
                          {7, 1, 1, 3}, // a later request of a stream does not change its options
                          {8, 1, 2, 3},
                          {9, 2, 3, 2},
                          {10, 1, 4, 7},
                          {11, 0, -1}}));
    rSoundStreamRequest* t = loadStreams(mpSystem, "se\\t");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getStreamNum(), 5u);
    EXPECT_EQ(t->getStreamAt(5), nullptr);

    struct Case {
        uint32_t mKind;
        uint32_t mLoadOption;
    };
    const Case cases[] = {{0, sResource::LOAD_SYNC}, {1, 0x105}, {1, 0x109}, {2, sResource::LOAD_SYNC}, {1, 0x101}};
    for (uint32_t i = 0; i < 5; ++i) {
        const rSoundStreamRequest::Stream* s = t->getStreamAt(i);
        EXPECT_EQ(s->mIndex, static_cast<int32_t>(i));
        EXPECT_EQ(s->mKind, cases[i].mKind) << i;
        EXPECT_EQ(s->mLoadOption, cases[i].mLoadOption) << i;
    }
    EXPECT_STREQ(t->getStreamAt(1)->mName, "sound\\voice\\v1");
    EXPECT_EQ(t->getStreamAt(1)->mFormat[6], 26u);
    EXPECT_EQ(t->getStreamAt(1)->mClassId, adpcm());

    // Requests lead to their stream records; a request without a stream to none.
    EXPECT_EQ(t->getStream(t->findRequest(7)), t->getStreamAt(1));
    EXPECT_EQ(t->getStream(t->findRequest(9)), t->getStreamAt(3));
    EXPECT_EQ(t->getStream(t->findRequest(11)), nullptr);
    EXPECT_EQ(t->getStream(nullptr), nullptr);

    // The kind-0 source came with the table and was brought into memory by its setup.
    rSoundSource* m0 = t->getStreamAt(0)->mpSource;
    ASSERT_NE(m0, nullptr);
    ASSERT_NE(m0->getMemoryData(), nullptr);
    EXPECT_EQ(std::memcmp(m0->getMemoryData(), music.data(), music.size()), 0);
    EXPECT_EQ(t->getStreamSource(t->getStreamAt(0)), m0);

    // The others wait for their first use, and load once.
    EXPECT_EQ(t->getStreamAt(1)->mpSource, nullptr);
    EXPECT_FALSE(isLoaded(&rSoundSourceMSADPCM::DTI, "sound\\voice\\v1"));
    rSoundSource* v1 = t->getStreamSource(t->getStreamAt(1));
    ASSERT_NE(v1, nullptr);
    EXPECT_STREQ(v1->getPath(), "sound\\voice\\v1");
    EXPECT_EQ(t->getStreamSource(t->getStreamAt(1)), v1);
    EXPECT_EQ(v1->mRefCount, 1);
    EXPECT_EQ(v1->getMemoryData(), nullptr); // streamed from its file
    {
        ZrLogCapture log;
        EXPECT_EQ(t->getStreamSource(t->getStreamAt(3)), nullptr); // no file
        EXPECT_EQ(t->getStreamSource(t->getStreamAt(4)), nullptr);
    }
    EXPECT_EQ(t->getStreamSource(nullptr), nullptr);

    t->release();
    EXPECT_FALSE(isLoaded(&rSoundSourceMSADPCM::DTI, "sound\\bgm\\m0"));
    EXPECT_FALSE(isLoaded(&rSoundSourceMSADPCM::DTI, "sound\\voice\\v1"));
}

TEST_F(rSoundStreamRequestTest, VoiceLanguageMovesDemoVoicesBetweenSourceFolders) {
    ZrLogCapture log; // the kind-1 voices have no files under one of their names
    writeNative("sound\\demo\\source\\d0.xsew", makeXsew(32, 0, 0));
    writeNative("sound\\demo\\source_jpn\\d0.xsew", makeXsew(48, 0, 0));
    writeNative("sound\\demo\\source\\k0.xsew", makeXsew(16, 0, 0));
    writeNative("sound\\demo\\source_jpn\\k0.xsew", makeXsew(16, 0, 0));
    const std::string deep = "sound\\demo_v\\source\\" + std::string(238, 'x'); // 258 characters
    writeNative("se\\v.stqr", makeStqr({stream("sound\\demo\\source\\d0", adpcm()),
                                        stream("sound\\demo_lt\\source\\d1", adpcm()), stream(deep, adpcm()),
                                        stream("sound\\demo\\sourcefx\\d3", adpcm()),
                                        stream("sound\\bgm\\source\\d4", adpcm()),
                                        stream("sound\\demo\\source\\k0", adpcm())},
                                       {{1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 1, 3}, {5, 1, 4}, {6, 0, 5}}));
    rSoundStreamRequest* t = loadStreams(mpSystem, "se\\v");
    ASSERT_NE(t, nullptr);
    rSoundSource* d0 = t->getStreamSource(t->getStreamAt(0));
    ASSERT_NE(d0, nullptr);
    ASSERT_NE(t->getStreamAt(5)->mpSource, nullptr);

    rSoundSource::sVoiceLanguage = 0;
    t->setVoiceLanguage();
    const std::string japanese[] = {"sound\\demo\\source_jpn\\d0", "sound\\demo_lt\\source_jpn\\d1",
                                    "sound\\demo_v\\source_jpn\\" + std::string(238, 'x'),
                                    "sound\\demo\\sourcefx\\d3", "sound\\bgm\\source\\d4",
                                    "sound\\demo\\source_jpn\\k0"};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(t->getStreamAt(i)->mName, japanese[i]) << i;
    // The moved voices gave their sources back, kind 0 included.
    EXPECT_EQ(t->getStreamAt(0)->mpSource, nullptr);
    EXPECT_EQ(t->getStreamAt(5)->mpSource, nullptr);
    EXPECT_FALSE(isLoaded(&rSoundSourceMSADPCM::DTI, "sound\\demo\\source\\d0"));
    EXPECT_FALSE(isLoaded(&rSoundSourceMSADPCM::DTI, "sound\\demo\\source\\k0"));
    // The next use loads the voice of the new language.
    rSoundSource* jpn = t->getStreamSource(t->getStreamAt(0));
    ASSERT_NE(jpn, nullptr);
    EXPECT_STREQ(jpn->getPath(), "sound\\demo\\source_jpn\\d0");

    // A second call in the same language leaves the names as they are.
    t->setVoiceLanguage();
    EXPECT_STREQ(t->getStreamAt(0)->mName, "sound\\demo\\source_jpn\\d0");

    rSoundSource::sVoiceLanguage = 1;
    t->setVoiceLanguage();
    const std::string other[] = {"sound\\demo\\source\\d0", "sound\\demo_lt\\source\\d1", deep,
                                 "sound\\demo\\sourcefx\\d3", "sound\\bgm\\source\\d4", "sound\\demo\\source\\k0"};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(t->getStreamAt(i)->mName, other[i]) << i;
    EXPECT_FALSE(isLoaded(&rSoundSourceMSADPCM::DTI, "sound\\demo\\source_jpn\\d0"));
    rSoundSource* back = t->getStreamSource(t->getStreamAt(0));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->getPath(), "sound\\demo\\source\\d0");
    t->release();
}

TEST_F(rSoundStreamRequestTest, SavesTheLayoutWithTheFormatOfLoadedSources) {
    writeNative("sound\\bgm\\m0.xsew", makeXsew(120, 4, 90));
    cSpeakerTables tables;
    tables.mbPresent = true;
    // The kind-0 stream's stored format is stale; the on-demand stream's is kept.
    const std::vector<uint8_t> file =
        makeStqr({stream("sound\\bgm\\m0", adpcm(), 1000), stream("sound\\voice\\later", adpcm(), 2000)},
                 {{1, 0, 0, 0, 0}, {2, 1, 1, 3}, {3, 1, -1, 0, 0}}, tables);
    writeNative("se\\s.stqr", file);
    rSoundStreamRequest* t = loadStreams(mpSystem, "se\\s");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->getSpeakerSet(t->findRequest(3)), nullptr);
    EXPECT_EQ(t->getSpeakerSet(t->findRequest(3))->mpSpeaker[1].mpCurve->mpPoint[0].mValue[0], 1000u);

    std::vector<uint8_t> expected = file;
    uint32_t format[7];
    rSoundStreamRequest::copyFormat(format, t->getStreamAt(0)->mpSource);
    EXPECT_EQ(format[0], 2u);       // channels
    EXPECT_EQ(format[5], 4u);       // loop start
    EXPECT_EQ(format[6], 91u);      // loop end, exclusive
    for (uint32_t k = 0; k < 7; ++k) {
        for (uint32_t b = 0; b < 4; ++b) expected[56 + 4 + 4 * k + b] = static_cast<uint8_t>(format[k] >> (8 * b));
    }
    EXPECT_EQ(rSoundStreamRequestSaved(t), expected);
    t->release();

    // A table without requests writes nothing and succeeds.
    writeNative("se\\e.stqr", makeStqr({}, {}));
    rSoundStreamRequest* empty = loadStreams(mpSystem, "se\\e");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getStreamNum(), 0u);
    EXPECT_EQ(empty->findRequest(0), nullptr);
    EXPECT_TRUE(rSoundStreamRequestSaved(empty).empty());
    // The layout's writer still writes it whole: the header, padded to 16.
    ZrMemoryStream whole(256, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    ASSERT_TRUE(empty->write(&whole));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(whole.getBuffer());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + whole.tell()), makeStqr({}, {}));
    empty->release();
}

TEST_F(rSoundStreamRequestTest, BrokenTablesFailWithTheirMessageAndKeepNothing) {
    ZrLogCapture log;
    writeNative("sound\\bgm\\m0.xsew", makeXsew(40, 0, 0));
    const std::vector<cStqrStream> streams = {stream("sound\\bgm\\m0", adpcm()), stream("sound\\voice\\v1", adpcm())};
    const std::vector<cStqrRequest> requests = {{1, 0, 0}, {2, 1, 1}};
    const std::vector<uint8_t> good = makeStqr(streams, requests);
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return f;
    };
    const uint32_t records = 56 + 2 * 36;
    std::vector<uint8_t> header = good;
    header.resize(50);
    std::vector<uint8_t> unnamed = good;
    unnamed.pop_back(); // the last name loses its end
    struct Case {
        const char* mName;
        std::vector<uint8_t> mFile;
        const char* mMessage;
    };
    const Case cases[] = {
        {"magic", with(0, 0x52515253), "マジックが一致しません。 rSoundStreamRequest se\\magic.stqr\n"},
        {"version", with(4, 3), "バージョンが一致しません。 rSoundStreamRequest se\\version.stqr\n"},
        {"header", header, "rSoundStreamRequest : header cut short. se\\header.stqr\n"},
        {"requests", with(12, 0x20000000), "rSoundStreamRequest : requests beyond the file. se\\requests.stqr\n"},
        {"streams", with(8, 0x08000000), "rSoundStreamRequest : stream descriptors beyond the file. se\\streams.stqr\n"},
        {"index", with(records + 140 + 92, 2), "rSoundStreamRequest : request stream beyond the stream table. se\\index.stqr\n"},
        {"unused", with(records + 140 + 92, 0xFFFFFFFF), "rSoundStreamRequest : a stream that no request uses. se\\unused.stqr\n"},
        {"nameoffset", with(56 + 36, 0x7FFFFFF0), "rSoundStreamRequest : stream name beyond the file. se\\nameoffset.stqr\n"},
        {"unnamed", unnamed, "rSoundStreamRequest : stream name beyond the file. se\\unnamed.stqr\n"},
        {"class", with(56 + 32, 0x7FFFFFFF), "rSoundStreamRequest : stream source did not load. se\\class.stqr\n"},
        {"tables", with(16, 5), "rSoundStreamRequest : speaker table beyond the file. se\\tables.stqr\n"},
        {"set", with(records + 128, 0), "rSoundStreamRequest : request speaker set beyond its table. se\\set.stqr\n"},
    };
    for (const Case& c : cases) {
        log.clear();
        const std::string path = std::string("se\\") + c.mName;
        writeNative(path + ".stqr", c.mFile);
        EXPECT_EQ(loadStreams(mpSystem, path.c_str()), nullptr) << c.mName;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.mMessage)) << c.mName << ": " << log.text(ZrLog::CHANNEL_ERROR);
        // The source loaded with the table went with it.
        EXPECT_FALSE(isLoaded(&rSoundSourceMSADPCM::DTI, "sound\\bgm\\m0")) << c.mName;
    }

    // Names: 258 characters load, 259 do not.
    const std::string longest(258, 'n');
    writeNative("se\\long.stqr", makeStqr({stream(longest, adpcm()), stream(longest + "n", adpcm())},
                                          {{1, 1, 0}, {2, 1, 1}}));
    log.clear();
    EXPECT_EQ(loadStreams(mpSystem, "se\\long"), nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "rSoundStreamRequest : stream name too long. se\\long.stqr\n"));
    writeNative("se\\long.stqr", makeStqr({stream(longest, adpcm())}, {{1, 1, 0}}));
    rSoundStreamRequest* fits = loadStreams(mpSystem, "se\\long");
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(std::string(fits->getStreamAt(0)->mName), longest);
    fits->release();

    // A kind-0 stream whose source is missing fails the whole table.
    removeNative("sound\\bgm\\m0.xsew");
    writeNative("se\\missing.stqr", good);
    log.clear();
    EXPECT_EQ(loadStreams(mpSystem, "se\\missing"), nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "rSoundStreamRequest : stream source did not load. se\\missing.stqr\n"));
}
