// What an object file may make the serializer create: classes whose records (or an
// ancestor's) say "not from files" are refused in both forms, and the load fails
// before anything of theirs exists.
#include "engine/io/ZrSerializer.h"

#include "engine/core/ZrThread.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/sResource.h"
#include "tests/engine/io/ZrSerializerTestClasses.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/// Objects of the two set-up-only test classes alive now.
int gSerCreationLive = 0;

} // namespace

/// A class the program makes only in its own set-up; its descendants inherit the mark.
class cSerSetupOnly : public cSerItem {
    ZR_DTI_DECLARE(cSerSetupOnly)
    cSerSetupOnly() { ++gSerCreationLive; }
    ~cSerSetupOnly() override { --gSerCreationLive; }
};

class cSerSetupOnlyChild : public cSerSetupOnly {
    ZR_DTI_DECLARE(cSerSetupOnlyChild)
};

ZR_DTI_DEFINE(cSerSetupOnly, cSerItem, ZrDTI::FLAG_NOT_FROM_FILES)
ZR_DTI_DEFINE(cSerSetupOnlyChild, cSerSetupOnly, 0)

namespace {

/// Threads of this process now.
size_t serCreationThreadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

ZrObject* serCreationLoadXml(const std::string& text, ZrObject* target) {
    std::vector<char> copy(text.begin(), text.end());
    ZrMemoryStream in(copy.data(), static_cast<uint32_t>(copy.size()), ZrMemoryStream::MODE_READ);
    ZrSerializer s;
    return s.loadXml(&in, "", target, 0, 1);
}

ZrObject* serCreationLoadBinary(const std::string& bytes, ZrObject* target) {
    std::vector<char> copy(bytes.begin(), bytes.end());
    ZrMemoryStream in(copy.data(), static_cast<uint32_t>(copy.size()), ZrMemoryStream::MODE_READ);
    ZrSerializer s;
    return s.loadBinary(&in, 1, target);
}

/// A binary file of a holder whose "mpA" holds an object of class `className`: saved with a
/// set-up-only object there, then that class's id in the class block replaced by the name's.
std::string serCreationBinaryNaming(const char* className) {
    cSerHolder h;
    cSerSetupOnly held;
    h.mpA = &held;
    ZrMemoryStream out;
    ZrSerializer s;
    EXPECT_TRUE(s.saveBinary(&out, 1, &h, 0, nullptr));
    std::string bytes(out.getBuffer(), out.tell());
    const uint32_t from = cSerSetupOnly::DTI.getId(), to = ZrDTI::makeId(className);
    const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&from), 4));
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) std::memcpy(&bytes[at], &to, 4);
    return bytes;
}

} // namespace

TEST(ZrSerializerCreation, RecordsSayWhatFilesMayCreate) {
    struct Case {
        const ZrDTI* dti;
        bool creatable;
    };
    const Case cases[] = {
        {&cSerItem::DTI, true},
        {&cSerSetupOnly::DTI, false},
        {&cSerSetupOnlyChild::DTI, false}, // inherited from its parent's record
        {&ZrObject::DTI, false},           // abstract
        {&sResource::DTI, false},          // the process-wide instance, a loader thread and workers
        {&ZrThread::DTI, false},           // a thread
        {&ZrMemoryStream::DTI, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.dti->isCreatableFromFiles(), c.creatable) << c.dti->getName();
}

// The document that once started a resource system's threads on every load.
TEST(ZrSerializerCreation, XmlNamingASystemFailsAndCreatesNothing) {
    const sResource* instanceBefore = sResource::getInstance();
    const size_t threadsBefore = serCreationThreadCount();
    for (const char* type : {"sResource", "ZrThread", "cSerSetupOnly", "cSerSetupOnlyChild"}) {
        ZrLogCapture log;
        cSerHolder h;
        const std::string doc = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                            "<class name=\"x\" type=\"cSerHolder\"><bool name=\"mFlag\" value=\"true\"/>"
                                            "<classref name=\"mpA\" type=\"") +
                                type + "\"/><s16 name=\"mShort\" value=\"4\"/></class>";
        EXPECT_EQ(serCreationLoadXml(doc, &h), nullptr) << type;
        EXPECT_EQ(h.mpA, nullptr) << type;
        EXPECT_EQ(h.mShort, 0) << type << ": the load went on past the refusal";
        // The refusal is the first line; the XML reader then reports the failed parse.
        const std::vector<std::string> lines = log.lines(ZrLog::CHANNEL_ERROR);
        ASSERT_FALSE(lines.empty()) << type;
        EXPECT_EQ(lines.front(), std::string("Instance create failed ") + type + "\n");
        // As a root without a target as well.
        EXPECT_EQ(serCreationLoadXml(std::string("<class name=\"x\" type=\"") + type + "\"/>", nullptr), nullptr)
            << type;
    }
    // Threads of earlier tests may end meanwhile; none may start.
    EXPECT_LE(serCreationThreadCount(), threadsBefore);
    EXPECT_EQ(sResource::getInstance(), instanceBefore);
    EXPECT_EQ(gSerCreationLive, 0);
}

TEST(ZrSerializerCreation, BinaryNamingASystemFailsAndCreatesNothing) {
    const sResource* instanceBefore = sResource::getInstance();
    const size_t threadsBefore = serCreationThreadCount();
    for (const char* type : {"sResource", "ZrThread", "cSerSetupOnly", "cSerSetupOnlyChild"}) {
        const std::string bytes = serCreationBinaryNaming(type);
        ZrLogCapture log;
        cSerHolder h;
        EXPECT_EQ(serCreationLoadBinary(bytes, &h), nullptr) << type;
        EXPECT_EQ(h.mpA, nullptr) << type;
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
                  std::vector<std::string>{std::string("Instance create failed ") + type + "\n"});
        EXPECT_EQ(serCreationLoadBinary(bytes, nullptr), nullptr) << type;
    }
    // Threads of earlier tests may end meanwhile; none may start.
    EXPECT_LE(serCreationThreadCount(), threadsBefore);
    EXPECT_EQ(sResource::getInstance(), instanceBefore);
    EXPECT_EQ(gSerCreationLive, 0);
}

// The mark stops creation only: an object the target already holds is filled as before,
// and an ordinary class in the same member loads.
TEST(ZrSerializerCreation, HeldObjectsAndOrdinaryClassesStillLoad) {
    cSerHolder h;
    cSerSetupOnly held;
    h.mpA = &held;
    ASSERT_EQ(serCreationLoadXml("<class name=\"x\" type=\"cSerHolder\"><classref name=\"mpA\" type=\"cSerSetupOnly\">"
                                 "<u32 name=\"mValue\" value=\"7\"/></classref></class>",
                                 &h),
              &h);
    EXPECT_EQ(h.mpA, &held);
    EXPECT_EQ(held.mValue, 7u);

    const std::string bytes = serCreationBinaryNaming("cSerItem");
    cSerHolder loaded;
    ASSERT_EQ(serCreationLoadBinary(bytes, &loaded), &loaded);
    ASSERT_NE(loaded.mpA, nullptr);
    EXPECT_EQ(loaded.mpA->getDTI(), &cSerItem::DTI);
    delete loaded.mpA;
}
