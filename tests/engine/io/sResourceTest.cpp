#include "tests/engine/io/cResourceTestClasses.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/io/ZrFile.h"

#include <gtest/gtest.h>

using sResourceTest = cResourceTest;

TEST_F(sResourceTest, PathsNameOneResourceUpToBackslashesButNotCase) {
    EXPECT_EQ(sResource::hashPath("abc"), 0xCADBBE3Du);
    char n[64];
    sResource::normalizePath(n, "\\a\\\\\\b");
    EXPECT_STREQ(n, "a\\b");

    writeFile("resource/a/b.blb", blob(64, 1));
    writeFile("resource/A/b.blb", blob(64, 2));
    cResource* clean = mpSystem->getResource(&rTestBlob::DTI, "a\\b", sResource::LOAD_SYNC);
    ASSERT_NE(clean, nullptr);
    EXPECT_EQ(clean->mRefCount, 1);
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "\\a\\\\b", sResource::LOAD_SYNC), clean);
    EXPECT_EQ(clean->mRefCount, 2);
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "a\\b", 0), clean); // find only
    EXPECT_EQ(clean->mRefCount, 3);

    cResource* other = mpSystem->getResource(&rTestBlob::DTI, "A\\b", sResource::LOAD_SYNC);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, clean);
    EXPECT_EQ(static_cast<rTestBlob*>(other)->mData, blob(64, 2));
    EXPECT_EQ(clean->mID, (uint64_t(rTestBlob::DTI.getId()) << 32) | sResource::hashPath("a\\b"));
    EXPECT_GT(other->getTag(), clean->getTag());

    for (int i = 0; i < 3; ++i) clean->release();
    other->release();
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "a\\b", sResource::LOAD_FIND_ONLY), nullptr);
}

TEST_F(sResourceTest, FindOnlyAndMissingFiles) {
    ZrLogCapture log;
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "never", sResource::LOAD_FIND_ONLY | sResource::LOAD_SYNC), nullptr);
    EXPECT_TRUE(log.all().empty());

    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "missing", sResource::LOAD_SYNC), nullptr);
    const auto lines = log.lines(ZrLog::CHANNEL_ERROR);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("File not found(Physical). #errcode=", 0), 0u);
    EXPECT_NE(lines[0].find("resource\\missing.blb\""), std::string::npos);
    log.clear();
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "voice_jpn", sResource::LOAD_SYNC), nullptr);
    EXPECT_TRUE(log.all().empty());

    // A class that may be created: silent without 0x40, created with it.
    EXPECT_EQ(mpSystem->getResource(&rTestCreatable::DTI, "new", sResource::LOAD_SYNC), nullptr);
    cResource* created = mpSystem->getResource(&rTestCreatable::DTI, "sub\\new", sResource::LOAD_SYNC | sResource::LOAD_CREATE);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(static_cast<rTestCreatable*>(created)->mbCreated);
    EXPECT_EQ(created->getState(), cResource::STATE_LOADED);
    EXPECT_TRUE(std::filesystem::is_directory(mDir / "resource" / "sub"));
    EXPECT_TRUE(log.all().empty());
    created->release();

    writeFile("resource/empty.blb", {});
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "empty", sResource::LOAD_SYNC), nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "resource size is 0. [empty]\n"));
}

TEST_F(sResourceTest, AsynchronousRequestHoldsTwoReferencesThenOne) {
    writeFile("resource/slow.gat", blob(16, 3));
    rTestGate::sOpen = false;
    cResource* r = mpSystem->getResource(&rTestGate::DTI, "slow", sResource::LOAD_ASYNC);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mRefCount, 2);
    EXPECT_EQ(r->getState(), 0u);
    EXPECT_TRUE(mpSystem->isLoading());
    // A second request while it is in flight shares it.
    EXPECT_EQ(mpSystem->getResource(&rTestGate::DTI, "slow", sResource::LOAD_ASYNC), r);
    EXPECT_EQ(r->mRefCount, 3);
    rTestGate::sOpen = true;
    ASSERT_TRUE(waitLoaded(r));
    EXPECT_EQ(r->getState(), cResource::STATE_LOADED);
    EXPECT_EQ(r->mRefCount, 2);
    r->release();
    r->release();

    ZrLogCapture log;
    cResource* missing = mpSystem->getResource(&rTestBlob::DTI, "absent", sResource::LOAD_ASYNC);
    ASSERT_TRUE(waitLoaded(missing));
    EXPECT_EQ(missing->getState(), cResource::STATE_FAILED);
    EXPECT_EQ(missing->mRefCount, 1);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Load async failed(Physical). "));
    // The next request for a failed resource builds a new one.
    cResource* again = mpSystem->getResource(&rTestBlob::DTI, "absent", sResource::LOAD_ASYNC);
    EXPECT_NE(again, missing);
    ASSERT_TRUE(waitLoaded(again));
    again->release();
    missing->release();
}

TEST_F(sResourceTest, ReleaseAndReferenceCountsThatAreNotPositive) {
    cResource* r = mpSystem->createRecord(&rTestBlob::DTI, "rec", 10, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mAttr & cResource::ATTR_RECORD, cResource::ATTR_RECORD);
    EXPECT_EQ(r->mSize, 10u);
    EXPECT_EQ(r->getQuality(), 3u);
    EXPECT_EQ(mpSystem->createRecord(&rTestBlob::DTI, "rec", 0, 0), r);
    r->release();

    ZrLogCapture log;
    r->mRefCount = 0;
    r->addRef();
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Invalid resource reference.(rec.blb)\n"});
    r->mRefCount = -1;
    log.clear();
    r->release();
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Invalid resource release.(rec.blb)\n"});
    r->mRefCount = 1;
    r->release(); // the last reference: out of the table and deleted
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "rec", 0), nullptr);
}

TEST_F(sResourceTest, ResourceStillHeldAtExitIsReportedOnce) {
    writeFile("resource/kept.blb", blob(32, 4));
    cResource* kept = mpSystem->getResource(&rTestBlob::DTI, "kept", sResource::LOAD_SYNC);
    ASSERT_NE(kept, nullptr);
    cResource* gone = mpSystem->getResource(&rTestBlob::DTI, "kept", sResource::LOAD_SYNC);
    gone->release();
    ZrLogCapture log;
    delete mpSystem;
    mpSystem = nullptr;
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Resource leak rTestBlob : kept.blb\n"});
    EXPECT_TRUE(kept->getState() & cResource::STATE_CANCELLED);
    delete kept;
    mpSystem = new sResource();
}

TEST_F(sResourceTest, TypeTableAndFilePaths) {
    const sResource::TypeInfo* blobType = mpSystem->getTypeFromDTI(&rTestBlob::DTI);
    ASSERT_NE(blobType, nullptr);
    EXPECT_STREQ(blobType->mExt, "blb");
    EXPECT_EQ(mpSystem->getTypeFromDTI(&cResource::DTI), nullptr); // abstract
    EXPECT_EQ(mpSystem->findTypeByExtension("BLB", false, &cResource::DTI, nullptr), &rTestBlob::DTI);
    EXPECT_EQ(mpSystem->findTypeByExtension("blb", true, &cResource::DTI, nullptr), nullptr);

    const std::string root = ZrFile::fromHostPath(mDir.c_str());
    char path[261] = "untouched";
    mpSystem->getTypeFilePath(path, &rTestBlob::DTI, "x\\y");
    EXPECT_EQ(std::string(path), root + "\\resource\\x\\y.blb");

    writeFile("resource/dir/file.blb", blob(20, 5));
    cResource* r = mpSystem->loadFile((root + "\\resource\\dir\\file.blb").c_str(), nullptr, sResource::LOAD_SYNC);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->mPath, "dir\\file");
    mpSystem->getFilePath(path, r);
    EXPECT_EQ(std::string(path), root + "\\resource\\dir\\file.blb");
    r->release();
    EXPECT_EQ(mpSystem->loadFile((root + "\\resource\\noext").c_str(), nullptr, sResource::LOAD_SYNC), nullptr);
}

TEST_F(sResourceTest, ResourcePropertiesAreWrittenAsClassAndPath) {
    ZrProperty::CustomType* handler = ZrProperty::findCustomType("resource");
    ASSERT_NE(handler, nullptr);
    writeFile("resource/p/one.blb", blob(16, 1));
    writeFile("resource/p/two.blb", blob(16, 2));

    cResource* held = nullptr;
    struct Owner : ZrObject {} owner;
    ZrProperty entry;
    entry.initCustom(&owner, "mpRes", "resource", &held, 0, 0);
    ZrProperty::CustomType::Pair pairs[ZrProperty::CustomType::PAIR_MAX];
    ASSERT_EQ(handler->writePairs(&entry, pairs), 2u);
    EXPECT_STREQ(pairs[0].mpValue, "null");
    EXPECT_STREQ(pairs[1].mpValue, "");

    const ZrProperty::CustomType::Pair one[] = {{"rtype", "rTestBlob"}, {"path", "p\\one"}};
    handler->readPairs(&entry, one, 2);
    ASSERT_NE(held, nullptr);
    EXPECT_STREQ(held->mPath, "p\\one");
    EXPECT_EQ(held->mRefCount, 1); // the field keeps the reference
    ASSERT_EQ(handler->writePairs(&entry, pairs), 2u);
    EXPECT_STREQ(pairs[0].mpValue, "rTestBlob");
    EXPECT_STREQ(pairs[1].mpValue, "p\\one");

    // A new value gives the old one back; an unknown class gives null.
    const ZrProperty::CustomType::Pair two[] = {{"rtype", "rTestBlob"}, {"path", "p\\two"}};
    handler->readPairs(&entry, two, 2);
    EXPECT_STREQ(held->mPath, "p\\two");
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "p\\one", 0), nullptr);
    const ZrProperty::CustomType::Pair unknown[] = {{"rtype", "rNoSuchClass"}, {"path", "p\\two"}};
    handler->readPairs(&entry, unknown, 2);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "p\\two", 0), nullptr);
}

// Folder listings are outside input: a name holding the separator or ending in a lead byte
// (which takes the separator after it), or links back to the folder that holds them, must
// not keep the archive walk going round for ever.
TEST_F(sResourceTest, ArchiveWalkEndsOnNamesAndLinksThatLeadBack) {
    const std::filesystem::path resource = mDir / "resource";
    std::filesystem::create_directories(resource / "\\");
    std::filesystem::create_directories(resource / "a\\");
    std::filesystem::create_directories(resource / "b\x82" / "c");
    writeFile("resource/\\/x.blb", blob(16, 1));
    std::filesystem::create_directory_symlink(".", resource / "loop1");
    std::filesystem::create_directory_symlink(".", resource / "loop2");
    ZrLogCapture log; // the paths that grow too long are reported, once each
    mpSystem->mBuildComplete = false;
    mpSystem->buildArchives();
    EXPECT_TRUE(mpSystem->mBuildComplete);
}
