#include "tests/engine/io/cResourceTestClasses.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrFile.h"

#include <gtest/gtest.h>

TEST_F(cResourceTest, FreshResourceAndItsStateWordProperties) {
    cResource* r = static_cast<cResource*>(rTestBlob::DTI.newInstance());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getQuality(), 2u);
    EXPECT_EQ(r->getState(), 0u);
    EXPECT_EQ(r->mRefCount, 1);
    EXPECT_TRUE(r->isValid());
    EXPECT_STREQ(r->cResource::getExtension(), "");

    r->setState(0x15);
    r->setTag(9);
    ZrPropertyList list;
    r->createProperty(&list);
    ASSERT_NE(list.find("mQuality"), nullptr);
    list.find("mQuality")->setU32(7);
    EXPECT_EQ(r->getStateWord(), (9u << 11) | (7u << 8) | 0x15u);
    list.find("mTag")->setU32(3);
    EXPECT_EQ(r->getStateWord(), (3u << 11) | (7u << 8) | 0x15u);
    list.find("mState")->setU32(0x101);
    EXPECT_EQ(r->getStateWord(), (3u << 11) | (7u << 8) | 0x01u);
    EXPECT_STREQ(list.find("mPath")->getString(), "");
    delete r;
}

TEST_F(cResourceTest, SaveFileNeedsTheSavableAttribute) {
    cResource* r = static_cast<cResource*>(rTestBlob::DTI.newInstance());
    ZrLogCapture log;
    EXPECT_FALSE(r->saveFile((ZrFile::fromHostPath(mDir.c_str()) + "\\out.blb").c_str()));
    EXPECT_TRUE(log.all().empty());
    // Savable, but the class writes nothing: the failure is reported with the path.
    r->mAttr |= cResource::ATTR_SAVABLE;
    r->addState(cResource::STATE_MODIFIED);
    EXPECT_FALSE(r->saveFile((ZrFile::fromHostPath(mDir.c_str()) + "\\out.blb").c_str()));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Save failed. "));
    EXPECT_EQ(r->getState(), cResource::STATE_MODIFIED);
    delete r;
}

TEST_F(cResourceTest, ReleaseChecksTheObjectFirst) {
    ZrLogCapture log;
    cResource::release(nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Invalid resource address.\n"});
    log.clear();

    cResource* r = mpSystem->createRecord(&rTestBlob::DTI, "dead", 0, 2);
    ASSERT_NE(r, nullptr);
    r->addRef();
    r->mMagic = 0;
    r->release(); // reported, and still given back
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Invalid resource magic.\n"});
    EXPECT_EQ(r->mRefCount, 1);
    r->mMagic = cResource::MAGIC;
    r->release();
}

TEST_F(cResourceTest, FileTimeOfAMissingFileIsZero) {
    rTestBlob r;
    EXPECT_EQ(r.getFileTime((ZrFile::fromHostPath(mDir.c_str()) + "\\none.blb").c_str()), 0);
    writeFile("present.blb", blob(16, 1));
    EXPECT_NE(r.getFileTime((ZrFile::fromHostPath(mDir.c_str()) + "\\present.blb").c_str()), 0);
}

TEST_F(cResourceTest, WrongMagicIsReportedWithClassPathAndExtension) {
    writeFile("resource/bad.blb", {'N', 'O', 'P', 'E'});
    ZrLogCapture log;
    EXPECT_EQ(mpSystem->getResource(&rTestBlob::DTI, "bad", sResource::LOAD_SYNC), nullptr);
    const auto lines = log.lines(ZrLog::CHANNEL_ERROR);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "マジックが一致しません。 rTestBlob bad.blb\n");
    EXPECT_EQ(lines[1].rfind("Load failed(Physical). #errcode=", 0), 0u);
}
