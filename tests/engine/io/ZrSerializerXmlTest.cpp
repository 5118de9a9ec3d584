#include "engine/io/ZrSerializer.h"

#include "engine/core/ZrScalableAllocator.h"
#include "engine/core/ZrArray.h"
#include "engine/core/ZrTree.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/ZrXmlReader.h"
#include "tests/engine/io/ZrSerializerTestClasses.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::string saveXmlText(ZrObject* root, const char* name = "cSerHolder", int32_t mode = 0) {
    ZrMemoryStream out;
    ZrSerializer s;
    s.setObjectMax(65536);
    EXPECT_TRUE(s.saveXml(&out, name, root, mode, 1));
    return std::string(out.getBuffer(), out.tell());
}

ZrObject* loadXmlText(const std::string& text, ZrObject* target, int32_t mode = 0) {
    std::vector<char> copy(text.begin(), text.end());
    ZrMemoryStream in(copy.data(), static_cast<uint32_t>(copy.size()), ZrMemoryStream::MODE_READ);
    ZrSerializer s;
    s.setObjectMax(65536);
    return s.loadXml(&in, "", target, mode, 1);
}

/// Deletes every heap item reachable from the holder's pointers (shared ones once).
void freeItems(cSerHolder& h) {
    std::set<cSerItem*> found;
    std::vector<cSerItem*> todo{h.mpA, h.mpB, h.mpLater, h.mpFull, h.mpNull, h.mEmbedded.mpOther};
    while (!todo.empty()) {
        cSerItem* item = todo.back();
        todo.pop_back();
        if (!item || item == &h.mEmbedded || !found.insert(item).second) continue;
        todo.push_back(item->mpOther);
    }
    for (cSerItem* item : found) delete item;
    h.mpA = h.mpB = h.mpLater = h.mpFull = h.mpNull = h.mEmbedded.mpOther = nullptr;
}

/// The document's text between two markers, for checks on one element.
std::string lineWith(const std::string& doc, const std::string& part) {
    const size_t at = doc.find(part);
    if (at == std::string::npos) return "";
    const size_t begin = doc.rfind('\n', at) + 1;
    const size_t end = doc.find('\r', at);
    return doc.substr(begin, end - begin);
}

/// Wraps elements into a root "class" element of the holder.
std::string holderDoc(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<class name=\"x\" type=\"cSerHolder\">" + inner + "</class>";
}

} // namespace

TEST(ZrSerializerXml, GraphRoundTripsWithSharedObjects) {
    cSerHolder h;
    h.mFlag = true;
    h.mShort = -7;
    h.mLong = 0xFFFFFFFFFFFFull;
    h.mFloat = 0.5f;
    h.mDouble = 2.25;
    const uint8_t rgba[4] = {1, 2, 3, 4};
    std::memcpy(&h.mColor, rgba, 4);
    h.mVector = ZrVector3(1, -2, 3);
    const float m33[12] = {1, 0.5f, 0, 0, -0.5f, 1, 0, 0, 5, 7, 1, 0};
    std::memcpy(h.mMatrix33, m33, sizeof(m33));
    h.mInts[0] = 4;
    h.mInts[2] = -6;
    h.mText = ZrString("a \"quoted\" <text> & more");
    h.mEmbedded.mValue = 9;
    h.mpA = new cSerItem;
    h.mpA->mValue = 4294967295u;
    h.mpB = h.mpA;
    h.mpLater = new cSerItem;
    h.mpLater->mValue = 3;
    h.mpFull = h.mpLater;
    h.mFloats = {0.25f, 8.0f};
    ZrPropertyList list;
    h.mpA->createProperty(&list);
    h.mLink = *list.find("mValue");
    h.mLink.mpNewer = h.mLink.mpOlder = nullptr;
    const std::string doc = saveXmlText(&h);

    // The root element names the document and its object's class.
    EXPECT_EQ(doc.find("<?xml"), 0u);
    EXPECT_NE(doc.find("<class name=\"cSerHolder\" type=\"cSerHolder\">"), std::string::npos) << doc;
    // The shared object carries its id at both elements, its members only at the first.
    EXPECT_EQ(lineWith(doc, "name=\"mpA\""), "\t<classref name=\"mpA\" type=\"cSerItem\" id=\"2\">");
    EXPECT_EQ(lineWith(doc, "name=\"mpB\""), "\t<classref name=\"mpB\" type=\"cSerItem\" id=\"2\"/>");
    // An object held once has no id; a null one says so.
    EXPECT_EQ(lineWith(doc, "name=\"mEmbedded\""), "\t<class name=\"mEmbedded\" type=\"cSerItem\">");
    EXPECT_EQ(lineWith(doc, "name=\"mpNull\""), "\t<classref name=\"mpNull\" type=\"null\"/>");
    EXPECT_EQ(lineWith(doc, "name=\"mMatrix33\""),
              "\t<matrix33 name=\"mMatrix33\" m00=\"1.000000\" m01=\"0.500000\" m02=\"0.000000\" m10=\"-0.500000\" "
              "m11=\"1.000000\" m12=\"0.000000\" m20=\"5.000000\" m21=\"7.000000\" m22=\"1.000000\"/>");
    EXPECT_EQ(lineWith(doc, "name=\"mInts\""), "\t<array name=\"mInts\" type=\"s32\" count=\"3\">");
    EXPECT_EQ(lineWith(doc, "name=\"mColor\""), "\t<color name=\"mColor\" r=\"1\" g=\"2\" b=\"3\" a=\"4\"/>");
    EXPECT_EQ(lineWith(doc, "name=\"mLink\""),
              "\t<property name=\"mLink\" classname=\"cSerItem\" classid=\"2\" ptype=\"6\" pname=\"mValue\" "
              "index=\"0\"/>");
    EXPECT_EQ(doc.find("mNotStored"), std::string::npos);
    EXPECT_EQ(doc.find("mSelected"), std::string::npos);

    cSerHolder loaded;
    ASSERT_EQ(loadXmlText(doc, &loaded), &loaded);
    EXPECT_TRUE(loaded.mFlag);
    EXPECT_EQ(loaded.mShort, -7);
    EXPECT_EQ(loaded.mLong, h.mLong);
    EXPECT_EQ(loaded.mFloat, 0.5f);
    EXPECT_EQ(loaded.mDouble, 2.25);
    EXPECT_EQ(loaded.mColor, h.mColor);
    EXPECT_EQ(loaded.mVector.y, -2);
    EXPECT_EQ(0, std::memcmp(loaded.mMatrix33, m33, sizeof(m33)));
    EXPECT_EQ(loaded.mInts[2], -6);
    EXPECT_STREQ(loaded.mText.getText(), h.mText.getText());
    EXPECT_EQ(loaded.mEmbedded.mValue, 9u);
    ASSERT_NE(loaded.mpA, nullptr);
    EXPECT_EQ(loaded.mpA, loaded.mpB);
    EXPECT_EQ(loaded.mpA->mValue, 4294967295u);
    ASSERT_NE(loaded.mpLater, nullptr);
    EXPECT_EQ(loaded.mpLater, loaded.mpFull);
    EXPECT_EQ(loaded.mpLater->mValue, 3u);
    EXPECT_EQ(loaded.mpNull, nullptr);
    EXPECT_EQ(loaded.mFloats, h.mFloats);
    EXPECT_EQ(loaded.mLink.mpOwner, loaded.mpA);
    EXPECT_EQ(saveXmlText(&loaded), doc);

    freeItems(loaded);
    freeItems(h);
}

TEST(ZrSerializerXml, TreeRoundTrips) {
    ZrTree tree;
    auto* root = new ZrTree::Node;
    auto* a = new ZrTree::Node;
    auto* b = new ZrTree::Node;
    tree.mpRoot = root;
    root->mpChild = a;
    a->mpParent = b->mpParent = root;
    a->mpNext = b;
    b->mpBack = a;
    auto* item = new cSerItem;
    item->mValue = 12;
    b->mpObject = item;
    const std::string doc = saveXmlText(&tree, "ZrTree");

    auto* loaded = static_cast<ZrTree*>(loadXmlText(doc, nullptr));
    ASSERT_NE(loaded, nullptr);
    const ZrTree::Node* r = loaded->mpRoot;
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->mpChild, nullptr);
    const ZrTree::Node* lb = r->mpChild->mpNext;
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(r->mpChild->mpParent, r);
    EXPECT_EQ(lb->mpParent, r);
    EXPECT_EQ(lb->mpBack, r->mpChild);
    auto* loadedItem = dynamic_cast<cSerItem*>(lb->mpObject);
    ASSERT_NE(loadedItem, nullptr);
    EXPECT_EQ(loadedItem->mValue, 12u);
    EXPECT_EQ(saveXmlText(loaded, "ZrTree"), doc);
    delete loaded;
}

TEST(ZrSerializerXml, ValuesReadAsTheFormSays) {
    struct Case {
        const char* element;
        uint32_t expected;
    };
    // Exact "true" only; the u32 digits are taken without sign or check.
    const Case cases[] = {
        {"<u32 name=\"mValue\" value=\"4294967295\"/>", 4294967295u},
        {"<u32 name=\"mValue\" value=\"-1\"/>", static_cast<uint32_t>('-' - '0') * 10u + 1u},
        {"<u32 name=\"mValue\" value=\"12\" extra=\"1\"/>", 12u},
    };
    for (const Case& c : cases) {
        cSerItem item;
        const std::string doc = std::string("<class name=\"x\" type=\"cSerItem\">") + c.element + "</class>";
        ASSERT_EQ(loadXmlText(doc, &item), &item) << c.element;
        EXPECT_EQ(item.mValue, c.expected) << c.element;
    }
    cSerHolder h;
    h.mFlag = true;
    ASSERT_EQ(loadXmlText(holderDoc("<bool name=\"mFlag\" value=\"TRUE\"/>"), &h), &h);
    EXPECT_FALSE(h.mFlag);
    // An empty array sets the count to 0; a null reference sets the member to null.
    h.mFloats = {1, 2};
    h.mpA = new cSerItem;
    cSerItem* old = h.mpA;
    ASSERT_EQ(loadXmlText(holderDoc("<array name=\"mFloats\" type=\"f32\" count=\"0\"/>"
                                    "<classref name=\"mpA\" type=\"null\"/>"),
                          &h),
              &h);
    EXPECT_TRUE(h.mFloats.empty());
    EXPECT_EQ(h.mpA, nullptr);
    delete old;
}

TEST(ZrSerializerXml, LinkThatNamesItsClassRefusesAnyOther) {
    // A tree's root link takes only nodes; an item there is skipped with its children.
    ZrLogCapture log;
    ZrTree tree;
    const std::string doc = "<class name=\"x\" type=\"ZrTree\"><classref name=\"mpRoot\" type=\"cSerItem\" id=\"1\">"
                            "<u32 name=\"mValue\" value=\"7\"/></classref></class>";
    ASSERT_EQ(loadXmlText(doc, &tree), &tree);
    EXPECT_EQ(tree.mpRoot, nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Miss match dti type. cSerItem"));
}

TEST(ZrSerializerXml, OwningTreeLinksTakeEachNodeOnce) {
    // A root node whose child link names the root itself would free itself.
    ZrLogCapture log;
    const std::string doc = "<class name=\"x\" type=\"ZrTree::Node\" id=\"0\">"
                            "<classref name=\"mpChild\" type=\"ZrTree::Node\" id=\"0\"/></class>";
    ZrTree::Node node;
    ASSERT_EQ(loadXmlText(doc, &node), &node);
    EXPECT_EQ(node.mpChild, nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "ZrSerializer: mpChild already has an owner"));

    // A node's object is owned as well: neither an ancestor nor the node itself may go there.
    log.clear();
    ZrTree tree;
    ASSERT_EQ(loadXmlText("<class name=\"x\" type=\"ZrTree\"><classref name=\"mpRoot\" type=\"ZrTree::Node\" id=\"1\">"
                          "<classref name=\"mpChild\" type=\"ZrTree::Node\" id=\"2\">"
                          "<classref name=\"mpObject\" type=\"ZrTree::Node\" id=\"1\"/></classref>"
                          "<classref name=\"mpObject\" type=\"ZrTree::Node\" id=\"1\"/></classref></class>",
                          &tree),
              &tree);
    ASSERT_NE(tree.mpRoot, nullptr);
    ASSERT_NE(tree.mpRoot->mpChild, nullptr);
    EXPECT_EQ(tree.mpRoot->mpObject, nullptr);
    EXPECT_EQ(tree.mpRoot->mpChild->mpObject, nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "ZrSerializer: mpObject already has an owner"));
} // the tree frees each node once, without going round

TEST(ZrSerializerXml, UnknownElementsAreSkippedWithTheirChildren) {
    cSerHolder h;
    const std::string doc = holderDoc(
        "<classref name=\"mpGone\" type=\"cSerItem\"><u32 name=\"mValue\" value=\"1\"/>"
        "<classref name=\"mpOther\" type=\"cSerItem\"/></classref>"
        "<array name=\"mGone\" type=\"u32\" count=\"2\"><u32 value=\"1\"/><u32 value=\"2\"/></array>"
        "<s16 name=\"mShort\" value=\"5\"/>");
    ASSERT_EQ(loadXmlText(doc, &h), &h);
    EXPECT_EQ(h.mShort, 5);
    EXPECT_EQ(h.mpA, nullptr);
}

TEST(ZrSerializerXml, BadDocumentsFailWithTheirMessages) {
    {
        ZrLogCapture log;
        cSerHolder h;
        EXPECT_EQ(loadXmlText("<array name=\"x\"/>", &h), nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "Invalid format.")) << log.text(ZrLog::CHANNEL_ERROR);
    }
    {
        // A target of another class: reported, nothing loaded, the load still ends normally.
        ZrLogCapture log;
        cSerItem item;
        item.mValue = 4;
        EXPECT_EQ(loadXmlText("<class name=\"x\" type=\"cSerHolder\"><u32 name=\"mValue\" value=\"9\"/></class>", &item),
                  nullptr);
        EXPECT_EQ(item.mValue, 4u);
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
                  std::vector<std::string>{"Missmatch root type. cSerItem : cSerHolder\n"});
    }
    {
        ZrLogCapture log;
        cSerHolder h;
        ASSERT_EQ(loadXmlText(holderDoc("<classref name=\"mpA\" type=\"cNoSuchClass\"><u32 name=\"mValue\" "
                                        "value=\"1\"/></classref>"),
                              &h),
                  &h);
        EXPECT_EQ(h.mpA, nullptr);
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Instance create failed cNoSuchClass\n"});
    }
    {
        // An id naming an object of another class is not taken for this member.
        ZrLogCapture log;
        cSerHolder h;
        ASSERT_EQ(loadXmlText(holderDoc("<classref name=\"mpA\" type=\"cSerItem\" id=\"3\"/>"
                                        "<classref name=\"mpB\" type=\"cSerHolder\" id=\"3\"/>"),
                              &h),
                  &h);
        EXPECT_NE(h.mpA, nullptr);
        EXPECT_EQ(h.mpB, nullptr);
        freeItems(h);
    }
    {
        // Nesting deeper than the load follows fails instead of overflowing.
        ZrLogCapture log;
        std::string inner;
        for (int i = 0; i < 600; ++i) inner += "<classref name=\"mpOther\" type=\"cSerItem\">";
        for (int i = 0; i < 600; ++i) inner += "</classref>";
        cSerItem item;
        EXPECT_EQ(loadXmlText("<class name=\"x\" type=\"cSerItem\">" + inner + "</class>", &item), nullptr);
        for (cSerItem* p = item.mpOther; p;) {
            cSerItem* next = p->mpOther;
            delete p;
            p = next;
        }
    }
}

TEST(ZrSerializerXml, EveryTruncationFailsCleanly) {
    cSerHolder h;
    h.mpA = new cSerItem;
    h.mpB = h.mpA;
    h.mFloats = {1, 2, 3};
    const std::string doc = saveXmlText(&h);
    ZrLogCapture log;
    for (size_t n = 0; n + 2 < doc.size(); ++n) {
        cSerHolder target;
        EXPECT_EQ(loadXmlText(doc.substr(0, n), &target), nullptr) << n;
        freeItems(target);
    }
    freeItems(h);
}

TEST(ZrSerializerXml, CustomValuesTravelAsTheirPairs) {
    cSerCustom c;
    c.mValue.mPath = ZrString("st\\room");
    const std::string doc = saveXmlText(&c, "cSerCustom");
    EXPECT_EQ(lineWith(doc, "<custom"), "\t<custom name=\"mValue\" ctype=\"sertest\" rtype=\"null\" path=\"st\\room\"/>");
    cSerCustom loaded;
    loaded.mValue.mType = ZrString("old");
    ASSERT_EQ(loadXmlText(doc, &loaded), &loaded);
    EXPECT_STREQ(loaded.mValue.mType.getText(), "");
    EXPECT_STREQ(loaded.mValue.mPath.getText(), "st\\room");
    // A type nobody registered is ignored.
    const std::string unknown = "<class name=\"x\" type=\"cSerCustom\"><custom name=\"mValue\" ctype=\"nothing\" "
                                "rtype=\"a\" path=\"b\"/></class>";
    ASSERT_EQ(loadXmlText(unknown, &loaded), &loaded);
    EXPECT_STREQ(loaded.mValue.mPath.getText(), "st\\room");
}

TEST(ZrSerializerXml, EveryPlainValueTypeRoundTripsWordForWord) {
    cSerValues values;
    values.fill();
    const std::string doc = saveXmlText(&values, "cSerValues");
    // A few attribute orders the form fixes (the cone's words are x0, y0, z0, r0, x1, y1, z1, r1;
    // the box's extent follows its frame).
    EXPECT_NE(lineWith(doc, "<cone").find("x0=\"5.500000\" y0=\"5.750000\" z0=\"6.000000\" x1=\"6.500000\""),
              std::string::npos);
    EXPECT_NE(lineWith(doc, "<cone").find("r0=\"6.250000\" r1=\"7.250000\""), std::string::npos);
    EXPECT_NE(lineWith(doc, "<obb").find("x=\"8.75000000000000000000\" y=\"9.00"), std::string::npos);
    EXPECT_NE(lineWith(doc, "<plane_xz").find("dist=\"-9.25000000000000000000\""), std::string::npos);

    cSerValues loaded;
    ASSERT_EQ(loadXmlText(doc, &loaded), &loaded);
    EXPECT_EQ(values.differences(loaded), std::vector<std::string>{});
}

TEST(ZrSerializerXml, ValuesWrittenInTheirOwnTerms) {
    cSerSpecial s;
    s.mTime.set(2021, 3, 4, 5, 6, 7);
    s.mVariable.mKind = ZrVariable::KIND_F32;
    s.mVariable.mF32 = 0.5f;
    s.mOsc = ZrWaveOscillator(ZrWaveOscillator::WAVE_TRIANGLE, 1.0f, 2.0f, 0.5f);
    s.mOsc.mEnvTime = 3.0f;
    s.mRectXZ = ZrRect3DXZ(ZrFloat2{1, 2}, ZrFloat2{4, 6}, 3);
    s.mRect = ZrRect3DCollision(ZrVector3(0, 1, 0), ZrVector3(0, 0, 0), ZrFloat2{2, 4});
    const float line[8] = {1, 2, 3, 0, 0, 0, 1, 0};
    std::memcpy(s.mLine, line, sizeof(line));
    const std::string doc = saveXmlText(&s, "cSerSpecial");
    EXPECT_EQ(lineWith(doc, "<time"),
              "\t<time name=\"mTime\" year=\"2021\" month=\"3\" day=\"4\" hour=\"5\" minute=\"6\" second=\"7\"/>");
    EXPECT_EQ(lineWith(doc, "<variable"), "\t<variable name=\"mVariable\" type=\"2\" value=\"0.50000000000000000000\"/>");
    EXPECT_NE(lineWith(doc, "<rect3d_xz").find("centerx=\"1.00000000000000000000\" centery=\"2.00000000000000000000\" "
                                               "sizex=\"4.00000000000000000000\" sizey=\"6.00000000000000000000\" "
                                               "height=\"3.00000000000000000000\""),
              std::string::npos);
    EXPECT_NE(lineWith(doc, "<oscillator").find("type=\"2\" default_value=\"1.00000000000000000000\""), std::string::npos);

    cSerSpecial loaded;
    ASSERT_EQ(loadXmlText(doc, &loaded), &loaded);
    EXPECT_EQ(loaded.mTime, s.mTime);
    EXPECT_EQ(loaded.mVariable.mKind, ZrVariable::KIND_F32);
    EXPECT_EQ(loaded.mVariable.mF32, 0.5f);
    EXPECT_EQ(loaded.mOsc.mWave, ZrWaveOscillator::WAVE_TRIANGLE);
    EXPECT_EQ(loaded.mOsc.mAmplitude, 2.0f);
    EXPECT_EQ(loaded.mOsc.mFrequency, 0.5f);
    EXPECT_EQ(loaded.mOsc.mEnvTime, 3.0f);
    EXPECT_EQ(0, std::memcmp(loaded.mRectXZ.corner, s.mRectXZ.corner, sizeof(s.mRectXZ.corner)));
    EXPECT_EQ(loaded.mRectXZ.height, 3.0f);
    EXPECT_EQ(loaded.mRect.length1, 2.0f);
    EXPECT_EQ(loaded.mRect.length2, 4.0f);
    EXPECT_EQ(loaded.mRect.corner[3].x, s.mRect.corner[3].x);
    EXPECT_EQ(loaded.mRect.corner[3].z, s.mRect.corner[3].z);
    EXPECT_EQ(0, std::memcmp(loaded.mLine, line, sizeof(line)));

    // A line's direction is normalised on loading; a ray's is not.
    const std::string unnormal = "<class name=\"x\" type=\"cSerSpecial\"><line name=\"mLine\" x0=\"0\" y0=\"0\" "
                                 "z0=\"0\" dirx=\"0\" diry=\"3\" dirz=\"4\"/></class>";
    ASSERT_EQ(loadXmlText(unnormal, &loaded), &loaded);
    EXPECT_FLOAT_EQ(loaded.mLine[5], 0.6f);
    EXPECT_FLOAT_EQ(loaded.mLine[6], 0.8f);
}

TEST(ZrSerializerXml, LoadModesFilterProperties) {
    const std::string doc = holderDoc("<u32 name=\"mSelected\" value=\"5\"/><s16 name=\"mShort\" value=\"6\"/>");
    cSerHolder h0, h1, h3;
    ASSERT_NE(loadXmlText(doc, &h0, 0), nullptr);
    ASSERT_NE(loadXmlText(doc, &h1, 1), nullptr);
    ASSERT_NE(loadXmlText(doc, &h3, 3), nullptr);
    EXPECT_EQ(h0.mSelected, 0u);
    EXPECT_EQ(h0.mShort, 6);
    EXPECT_EQ(h1.mSelected, 5u);
    EXPECT_EQ(h1.mShort, 0);
    EXPECT_EQ(h3.mSelected, 5u);
    EXPECT_EQ(h3.mShort, 6);
}

namespace {

/// Every element of a document that carries a "value", as (element, "name", "value") in order.
struct cXmlValues : ZrXmlReader::Handler {
    void startElement(const char* name, const ZrXmlReader::Attribute* attributes, uint32_t count) override {
        if (!ZrXmlReader::hasAttribute("value", attributes, count)) return;
        mValues.push_back({name, ZrXmlReader::findAttribute("name", attributes, count),
                           ZrXmlReader::findAttribute("value", attributes, count)});
    }
    std::vector<std::vector<std::string>> mValues;
};

} // namespace

// An allocator's property list goes through the writer like any object's: every stored figure
// is written as its type's element, and the text reads back as the allocator's own figures.
// The name and the group entries are not stored.
TEST(ZrSerializerXml, WritesAnAllocatorsFigures) {
    ZrLogCapture log;
    ZrScalableAllocator* a = new ZrScalableAllocator;
    ASSERT_TRUE(a->initPool("XmlPool", ZrAllocator::TYPE_VIRTUAL, 1024 * 1024, ZrScalableAllocator::ATTR_DEFAULT,
                            ZrScalableAllocator::ALLOC_POOL_8KB, 4));
    std::vector<void*> blocks;
    for (uint32_t size : {16u, 40u, 100u, 900u, 3000u, 70u}) blocks.push_back(a->allocate(size, 16));
    a->free(blocks[0]);
    a->free(blocks[3]);

    const std::string doc = saveXmlText(a, "ZrScalableAllocator");
    EXPECT_NE(doc.find("<class name=\"ZrScalableAllocator\" type=\"ZrScalableAllocator\">"), std::string::npos);
    std::vector<char> copy(doc.begin(), doc.end());
    ZrMemoryStream in(copy.data(), static_cast<uint32_t>(copy.size()), ZrMemoryStream::MODE_READ);
    ZrXmlReader reader(&in, ZrXmlReader::MODE_NONE);
    cXmlValues read;
    ASSERT_TRUE(reader.parse(&read));

    auto u = [](uint64_t v) { return std::to_string(v); };
    std::vector<std::vector<std::string>> expected = {
        {"u16", "mType", u(a->mType)},
        {"u16", "mAttr", u(a->mAttr)},
        {"u32", "mPoolType", u(ZrScalableAllocator::ALLOC_POOL_8KB)},
        {"u32", "mTotalSize", u(a->getTotalSize())},
        {"u32", "mUsedSize", u(a->getUsedSize())},
        {"u32", "mMaxUsedSize", u(a->getMaxUsedSize())},
        {"u64", "Total", u(a->getTotalSize())},
        {"u64", "Used", u(a->getUsedSize())},
        {"u64", "Avail", u(a->getAvailSize())},
        {"u32", "Num. of nodes", u(a->getGlobalPoolCount())},
        {"u32", "Available size", u(a->getGlobalPoolSize())},
        {"u32", "Manager#", "4"},
    };
    for (uint32_t m = 1; m <= ZrScalableAllocator::MANAGER_MAX; ++m) {
        expected.push_back({"u32", "Active", u(a->getManagerActive(m))});
        expected.push_back({"u32", "Used size", u(a->getManagerUsedSize(m))});
        expected.push_back({"u32", "Inactive", u(a->getManagerInactive(m))});
        expected.push_back({"u32", "Unused size", u(a->getManagerUnusedSize(m))});
    }
    expected.push_back({"u32", "Map", u(a->getUsedSize())});
    EXPECT_EQ(read.mValues, expected) << doc;
    EXPECT_NE(a->getUsedSize(), 0u);
    EXPECT_EQ(doc.find("XmlPool"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("Global Pool"), std::string::npos) << doc;

    for (size_t i : {1u, 2u, 4u, 5u}) a->free(blocks[i]);
    delete a;
}

// An array that deletes its elements owns them: a document must not make it hold one object
// twice, itself, or an array that holds it, or its destructor would free an object twice.
TEST(ZrSerializerXml, OwningArrayNeverHoldsAnObjectTwiceOrARing) {
    {
        ZrLogCapture log;
        ZrArray a;
        ASSERT_EQ(loadXmlText("<class name=\"x\" type=\"ZrArray\" id=\"0\"><bool name=\"mAutoDelete\" value=\"true\"/>"
                              "<array name=\"mpArray\" type=\"classref\" count=\"3\">"
                              "<classref type=\"ZrTree::Node\" id=\"3\"/><classref type=\"ZrTree::Node\" id=\"3\"/>"
                              "<classref type=\"ZrArray\" id=\"0\"/></array></class>",
                              &a),
                  &a);
        ASSERT_EQ(a.mLength, 3u);
        EXPECT_NE(a.getAt(0), nullptr);
        EXPECT_EQ(a.getAt(1), nullptr);
        EXPECT_EQ(a.getAt(2), nullptr);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "already has an owner"));
    } // the array deletes its one element once
    {
        // A ring whose first array came through a link that owns nothing.
        ZrLogCapture log;
        cSerHolder h;
        ASSERT_EQ(loadXmlText(holderDoc("<classref name=\"mpA\" type=\"ZrArray\" id=\"1\">"
                                        "<bool name=\"mAutoDelete\" value=\"true\"/>"
                                        "<array name=\"mpArray\" type=\"classref\" count=\"1\">"
                                        "<classref type=\"ZrArray\" id=\"2\"><bool name=\"mAutoDelete\" value=\"true\"/>"
                                        "<array name=\"mpArray\" type=\"classref\" count=\"1\">"
                                        "<classref type=\"ZrArray\" id=\"1\"/></array></classref></array></classref>"),
                              &h),
                  &h);
        // The member holds a ZrArray whatever its declared type: take it back as what it is.
        auto* outer = reinterpret_cast<ZrArray*>(h.mpA);
        h.mpA = nullptr;
        ASSERT_NE(outer, nullptr);
        ASSERT_EQ(outer->mLength, 1u);
        auto* inner = static_cast<ZrArray*>(outer->getAt(0));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->getAt(0), nullptr);
        delete outer; // deletes the inner array once, and nothing twice
    }
}
