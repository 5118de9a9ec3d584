#include "engine/io/ZrSerializer.h"

#include "engine/core/ZrTree.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/engine/io/ZrSerializerTestClasses.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

/// Saves `root` into a byte string.
std::string saveToBytes(ZrObject* root, int32_t mode = 0, const ZrDTI* classOverride = nullptr, uint16_t tag = 1) {
    ZrMemoryStream out;
    ZrSerializer s;
    s.setObjectMax(65536);
    EXPECT_TRUE(s.saveBinary(&out, tag, root, mode, classOverride));
    return std::string(out.getBuffer(), out.tell());
}

ZrObject* loadFromBytes(const std::string& bytes, ZrObject* target, uint16_t tag = 1) {
    std::vector<char> copy(bytes.begin(), bytes.end());
    ZrMemoryStream in(copy.data(), static_cast<uint32_t>(copy.size()), ZrMemoryStream::MODE_READ);
    ZrSerializer s;
    s.setObjectMax(65536);
    return s.loadBinary(&in, tag, target);
}

uint32_t wordAt(const std::string& s, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
void putWord(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }
/// The property count of class record `i` of a binary file.
uint32_t recordProperties(const std::string& file, uint32_t i) { return wordAt(file, 24 + wordAt(file, 24 + 4 * i) + 4) & 0x7FFF; }

/// Little-endian bytes built field by field.
struct SerializerBytes {
    std::string s;
    SerializerBytes& u8(uint8_t v) {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    SerializerBytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    SerializerBytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    SerializerBytes& text(const char* t) {
        s.append(t);
        return u8(0);
    }
};

/// Deletes every heap object reachable from the holder's pointers (shared ones once).
void freeGraph(cSerHolder& h) {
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

/// A holder with every member set; `shared` is held by both mpA and mpB.
struct HolderFixture {
    cSerHolder h;
    HolderFixture() {
        h.mFlag = true;
        h.mShort = -1234;
        h.mLong = 0x123456789ABCDEF0ull;
        h.mFloat = 1.5f;
        h.mDouble = -2.25;
        const uint8_t rgba[4] = {1, 2, 3, 4};
        std::memcpy(&h.mColor, rgba, 4);
        h.mVector = ZrVector3(1, 2, 3);
        // A 2-D transform: rows (m00, m01), (m10, m11) and the translation (5, 7).
        const float m33[12] = {0.5f, 1, 0, 0, -1, 0.5f, 0, 0, 5, 7, 1, 0};
        std::memcpy(h.mMatrix33, m33, sizeof(m33));
        h.mInts[0] = 10;
        h.mInts[1] = -20;
        h.mInts[2] = 30;
        h.mText = ZrString("hello");
        h.mEmbedded.mValue = 99;
        h.mEmbedded.mName = ZrString("inner");
        h.mpA = new cSerItem;
        h.mpA->mValue = 5;
        h.mpA->mName = ZrString("shared");
        h.mpB = h.mpA;
        // mpLater names the object only as a reference; mpFull holds it in full afterwards.
        h.mpLater = new cSerItem;
        h.mpLater->mValue = 77;
        h.mpFull = h.mpLater;
        h.mFloats = {0.25f, 0.5f, 0.75f, 1.0f};
        h.mSelected = 11;
        h.mNotStored = 12;
        h.mNotBinary = 13;
        // A property value naming the shared item's mValue.
        ZrPropertyList list;
        h.mpA->createProperty(&list);
        h.mLink = *list.find("mValue");
        h.mLink.mpNewer = h.mLink.mpOlder = nullptr;
    }
    ~HolderFixture() {
        h.mpLater = nullptr;
        freeGraph(h);
    }
};

} // namespace

TEST(ZrSerializerBinary, SmallObjectIsWrittenFieldByField) {
    cSerItem item;
    item.mValue = 7;
    item.mName = ZrString("ab");
    const std::string file = saveToBytes(&item);

    SerializerBytes expected;
    // Header: magic, version, tag, object count, 0, class count, class block size.
    expected.u8('B').u8('C').u8('S').u8(0).u16(15).u16(1).u32(1).u32(0).u32(1).u32(108);
    // Class block: one offset, one record of three entries, the name pool padded to 24.
    expected.u32(4).u32(cSerItem::DTI.getId()).u32(3);
    expected.u32(84).u32(0x00040006).u32(0).u32(0).u32(0).u32(0);  // mValue: u32, 4 bytes
    expected.u32(91).u32(0x0004000E).u32(0).u32(0).u32(0).u32(0);  // mName: string
    expected.u32(97).u32(0x00040002).u32(0).u32(0).u32(0).u32(0);  // mpOther: classref
    expected.text("mValue").text("mName").text("mpOther").u8(0).u8(0).u8(0);
    // The root: object 0, class 0, with a body of 27 bytes.
    expected.u32(0x00000001).u32(27).u32(1).u32(7).u32(1).text("ab").u32(1).u32(0x0000FFFE);
    EXPECT_EQ(file, expected.s);
}

TEST(ZrSerializerBinary, GraphRoundTripsWithSharedObjects) {
    HolderFixture f;
    const std::string file = saveToBytes(&f.h);

    cSerHolder loaded;
    ASSERT_EQ(loadFromBytes(file, &loaded), &loaded);
    EXPECT_TRUE(loaded.mFlag);
    EXPECT_EQ(loaded.mShort, -1234);
    EXPECT_EQ(loaded.mLong, 0x123456789ABCDEF0ull);
    EXPECT_EQ(loaded.mFloat, 1.5f);
    EXPECT_EQ(loaded.mDouble, -2.25);
    EXPECT_EQ(loaded.mColor, f.h.mColor);
    EXPECT_EQ(loaded.mVector.x, 1);
    EXPECT_EQ(loaded.mVector.z, 3);
    EXPECT_EQ(0, std::memcmp(loaded.mMatrix33, f.h.mMatrix33, sizeof(loaded.mMatrix33)));
    EXPECT_EQ(loaded.mInts[1], -20);
    EXPECT_EQ(loaded.mInts[2], 30);
    EXPECT_STREQ(loaded.mText.getText(), "hello");
    EXPECT_EQ(loaded.mEmbedded.mValue, 99u);
    EXPECT_STREQ(loaded.mEmbedded.mName.getText(), "inner");
    EXPECT_EQ(loaded.mFloats, f.h.mFloats);
    // Selection: the selection set is left out in mode 0, not-stored and not-binary always.
    EXPECT_EQ(loaded.mSelected, 0u);
    EXPECT_EQ(loaded.mNotStored, 0u);
    EXPECT_EQ(loaded.mNotBinary, 0u);

    // One object shared by two members stays one object.
    ASSERT_NE(loaded.mpA, nullptr);
    EXPECT_EQ(loaded.mpA, loaded.mpB);
    EXPECT_EQ(loaded.mpA->mValue, 5u);
    EXPECT_STREQ(loaded.mpA->mName.getText(), "shared");
    // Named first as a reference, filled when its body comes.
    ASSERT_NE(loaded.mpLater, nullptr);
    EXPECT_EQ(loaded.mpLater, loaded.mpFull);
    EXPECT_EQ(loaded.mpLater->mValue, 77u);
    EXPECT_EQ(loaded.mpNull, nullptr);
    // The property value resolves to the loaded item's member.
    EXPECT_EQ(loaded.mLink.mpOwner, loaded.mpA);
    EXPECT_STREQ(loaded.mLink.mName, "mValue");
    EXPECT_EQ(loaded.mLink.getU32(), 5u);

    // Saving the loaded graph gives the same bytes.
    EXPECT_EQ(saveToBytes(&loaded), file);
    loaded.mpLater = nullptr;
    freeGraph(loaded);
}

TEST(ZrSerializerBinary, SharedAndReferenceWordsInTheFile) {
    cSerItem root, shared;
    cSerItem child;
    root.mpOther = &child;
    child.mpOther = &shared;
    shared.mpOther = &child; // back to an object already written: a word without body
    const std::string file = saveToBytes(&root);
    // Root body starts after header and class block; its third entry is the child's reference.
    const size_t body = 24 + wordAt(file, 20);
    EXPECT_EQ(wordAt(file, body), 0x00000001u);
    // Objects are numbered in the order written: root 0, child 1, shared 2, back to child 1.
    EXPECT_EQ(wordAt(file, 8), 3u); // object count
    EXPECT_EQ(wordAt(file, file.size() - 4), 0x00010000u); // shared.mpOther: object 1, no body

    cSerItem* loaded = static_cast<cSerItem*>(loadFromBytes(file, nullptr));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->mpOther, nullptr);
    ASSERT_NE(loaded->mpOther->mpOther, nullptr);
    EXPECT_EQ(loaded->mpOther->mpOther->mpOther, loaded->mpOther);
    delete loaded->mpOther->mpOther;
    delete loaded->mpOther;
    delete loaded;
}

TEST(ZrSerializerBinary, TreeRoundTripsWithParentAndSiblingReferences) {
    // root -> (a -> (a1, a2), b); a..b and a1..a2 are siblings.
    ZrTree tree;
    auto node = [](uint32_t value) {
        auto* n = new ZrTree::Node;
        auto* item = new cSerItem;
        item->mValue = value;
        n->mpObject = item;
        return n;
    };
    ZrTree::Node* root = node(1);
    ZrTree::Node* a = node(2);
    ZrTree::Node* b = node(3);
    ZrTree::Node* a1 = node(4);
    ZrTree::Node* a2 = node(5);
    tree.mpRoot = root;
    root->mpChild = a;
    a->mpParent = root;
    b->mpParent = root;
    a->mpNext = b;
    b->mpBack = a;
    a->mpChild = a1;
    a1->mpParent = a;
    a2->mpParent = a;
    a1->mpNext = a2;
    a2->mpBack = a1;
    const std::string file = saveToBytes(&tree);

    auto* loaded = static_cast<ZrTree*>(loadFromBytes(file, nullptr));
    ASSERT_NE(loaded, nullptr);
    const ZrTree::Node* r = loaded->mpRoot;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mpParent, nullptr);
    const ZrTree::Node* la = r->mpChild;
    ASSERT_NE(la, nullptr);
    const ZrTree::Node* lb = la->mpNext;
    ASSERT_NE(lb, nullptr);
    const ZrTree::Node* la1 = la->mpChild;
    ASSERT_NE(la1, nullptr);
    const ZrTree::Node* la2 = la1->mpNext;
    ASSERT_NE(la2, nullptr);
    EXPECT_EQ(la->mpParent, r);
    EXPECT_EQ(lb->mpParent, r);
    EXPECT_EQ(lb->mpBack, la);
    EXPECT_EQ(la1->mpParent, la);
    EXPECT_EQ(la2->mpParent, la);
    EXPECT_EQ(la2->mpBack, la1);
    EXPECT_EQ(lb->mpNext, nullptr);
    EXPECT_EQ(la2->mpChild, nullptr);
    const ZrTree::Node* order[] = {r, la, la1, la2, lb};
    const uint32_t values[] = {1, 2, 4, 5, 3};
    for (int i = 0; i < 5; ++i) {
        auto* item = dynamic_cast<cSerItem*>(order[i]->mpObject);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->mValue, values[i]);
    }
    EXPECT_EQ(saveToBytes(loaded), file);
    delete loaded;
}

TEST(ZrSerializerBinary, LongSiblingChainNestsWithinTheLimit) {
    // Siblings are written in full inside each other: 600 of them nest 600 bodies deep.
    ZrTree tree;
    ZrTree::Node* previous = nullptr;
    for (int i = 0; i < 600; ++i) {
        auto* n = new ZrTree::Node;
        n->mpBack = previous;
        if (previous) previous->mpNext = n;
        else tree.mpRoot = n;
        previous = n;
    }
    const std::string file = saveToBytes(&tree);
    auto* loaded = static_cast<ZrTree*>(loadFromBytes(file, nullptr));
    ASSERT_NE(loaded, nullptr);
    int count = 0;
    const ZrTree::Node* back = nullptr;
    for (const ZrTree::Node* n = loaded->mpRoot; n; n = n->mpNext, ++count) {
        EXPECT_EQ(n->mpBack, back);
        back = n;
    }
    EXPECT_EQ(count, 600);
    delete loaded;
}

TEST(ZrSerializerBinary, NestingBeyondTheLimitIsRefused) {
    ZrLogCapture log;
    std::vector<cSerItem> items(ZrSerializer::NEST_MAX + 2);
    for (size_t i = 0; i + 1 < items.size(); ++i) items[i].mpOther = &items[i + 1];
    ZrMemoryStream out;
    ZrSerializer s;
    EXPECT_FALSE(s.saveBinary(&out, 1, &items[0], 0, nullptr));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "nested too deeply"));
}

TEST(ZrSerializerBinary, ClassOverrideAndModes) {
    cSerItem item;
    item.mValue = 3;
    item.mpOther = &item; // a reference back to the root
    // Recorded as the derived class: loading creates one and fills the base's members.
    const std::string file = saveToBytes(&item, 0, &cSerItemEx::DTI);
    EXPECT_EQ(wordAt(file, 24 + 4), cSerItemEx::DTI.getId());
    ZrObject* loaded = loadFromBytes(file, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getDTI(), &cSerItemEx::DTI);
    EXPECT_EQ(static_cast<cSerItem*>(loaded)->mValue, 3u);
    EXPECT_EQ(static_cast<cSerItem*>(loaded)->mpOther, loaded);
    delete loaded;

    // Mode 1 records only the selection set; other modes record everything stored.
    cSerHolder h;
    h.mSelected = 8;
    const std::string selected = saveToBytes(&h, 1);
    EXPECT_EQ(recordProperties(selected, 0), 1u);
    cSerHolder back;
    ASSERT_NE(loadFromBytes(selected, &back), nullptr);
    EXPECT_EQ(back.mSelected, 8u);
    const std::string all = saveToBytes(&h, 2);
    EXPECT_EQ(recordProperties(all, 0), recordProperties(saveToBytes(&h, 0), 0) + 1);
}

TEST(ZrSerializerBinary, RenamedPropertyIsSkippedAndTheRestLoads) {
    HolderFixture f;
    std::string file = saveToBytes(&f.h);
    // Rename "mShort" in the name pool: the class no longer has such a property.
    const size_t at = file.find("mShort");
    ASSERT_NE(at, std::string::npos);
    file[at + 1] = 'X';
    // And "mpA": its object body must be skipped, so mpB then meets it first.
    const size_t atA = file.find(std::string("mpA\0", 4));
    ASSERT_NE(atA, std::string::npos);
    file[atA + 2] = 'Z';

    cSerHolder loaded;
    loaded.mShort = 42;
    ASSERT_EQ(loadFromBytes(file, &loaded), &loaded);
    EXPECT_EQ(loaded.mShort, 42);      // untouched
    EXPECT_EQ(loaded.mLong, f.h.mLong); // the following members still load
    EXPECT_EQ(loaded.mpA, nullptr);
    // mpB's word has no body (the body went with the skipped mpA): the object is created empty.
    ASSERT_NE(loaded.mpB, nullptr);
    EXPECT_EQ(loaded.mFloats, f.h.mFloats);
    loaded.mpLater = nullptr;
    freeGraph(loaded);
}

TEST(ZrSerializerBinary, WrongKindIsReportedAndLeftUnset) {
    cSerHolder h;
    h.mpA = new cSerItem;
    const std::string file = saveToBytes(&h);
    ZrLogCapture log;
    cSerItem wrong;
    EXPECT_EQ(loadFromBytes(file, &wrong), nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Miss match dti type. cSerHolder\n"});
    delete h.mpA;
    h.mpA = nullptr;
}

TEST(ZrSerializerBinary, LinkThatNamesItsClassRefusesAnyOther) {
    // A file claiming to be a tree whose root link holds an item: the tree would treat the
    // item as a node. The link stays empty and nothing is made for it.
    cSerLoose loose;
    loose.mpRoot = new cSerItem;
    const std::string file = saveToBytes(&loose, 0, &ZrTree::DTI);
    ZrLogCapture log;
    ZrTree tree;
    EXPECT_EQ(loadFromBytes(file, &tree), &tree);
    EXPECT_EQ(tree.mpRoot, nullptr);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"Miss match dti type. cSerItem\n"});

    // A node in the same place is taken.
    delete loose.mpRoot;
    loose.mpRoot = new ZrTree::Node;
    ZrTree good;
    EXPECT_EQ(loadFromBytes(saveToBytes(&loose, 0, &ZrTree::DTI), &good), &good);
    EXPECT_NE(good.mpRoot, nullptr);
}

TEST(ZrSerializerBinary, OwningTreeLinksTakeEachNodeOnce) {
    // A node that is its own child, and a node whose child is also its next sibling: either
    // would be freed twice once loaded. The second owner is refused; the first keeps it.
    ZrTree::Node self;
    self.mbOwnsChild = false;
    self.mpChild = &self;
    ZrTree::Node a, b;
    a.mbOwnsChild = a.mbOwnsNext = false;
    a.mpChild = a.mpNext = &b;

    ZrLogCapture log;
    auto* loadedSelf = static_cast<ZrTree::Node*>(loadFromBytes(saveToBytes(&self), nullptr));
    ASSERT_NE(loadedSelf, nullptr);
    EXPECT_EQ(loadedSelf->mpChild, nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "ZrSerializer: mpChild already has an owner"));
    delete loadedSelf;

    auto* loadedA = static_cast<ZrTree::Node*>(loadFromBytes(saveToBytes(&a), nullptr));
    ASSERT_NE(loadedA, nullptr);
    EXPECT_NE(loadedA->mpChild, nullptr);
    EXPECT_EQ(loadedA->mpNext, nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "ZrSerializer: mpNext already has an owner"));
    delete loadedA;
}

TEST(ZrSerializerBinary, HeaderMismatchAndUnknownClassesAreRefusedQuietly) {
    cSerItem item;
    const std::string file = saveToBytes(&item);
    ZrLogCapture log;
    struct Case {
        const char* what;
        size_t at;
        uint32_t word;
    };
    const Case cases[] = {
        {"magic", 0, 0x00534341},
        {"version", 4, 0x0001000E},
        {"tag", 4, 0x0002000F},
        {"class id", 28, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        std::string bad = file;
        putWord(bad, c.at, c.word);
        cSerItem target;
        EXPECT_EQ(loadFromBytes(bad, &target), nullptr) << c.what;
    }
    EXPECT_TRUE(log.all().empty());
    // The right tag is demanded back.
    EXPECT_EQ(loadFromBytes(file, nullptr, 2), nullptr);
}

TEST(ZrSerializerBinary, BrokenStructureFailsTheLoad) {
    HolderFixture f;
    const std::string file = saveToBytes(&f.h);
    const uint32_t block = wordAt(file, 20);
    const size_t body = 24 + block;
    struct Case {
        const char* what;
        size_t at;
        uint32_t word;
        const char* message;
    };
    const Case cases[] = {
        {"object count", 8, 0x10001, "broken header"},
        {"class count", 16, 5000, "broken header"},
        {"block size", 20, 0xFFFFFF00, "broken header"},
        {"class offset", 24, 0x7FFFFFFF, "class offset out of range"},
        {"property count", 24 + wordAt(file, 24) + 4, 0x7FFF, "class record out of range"},
        {"name offset", 24 + wordAt(file, 24) + 8, 0x00FFFFFF, "property name out of range"},
        {"class index", body, 0x0000000B, "class index out of range"},
        {"body size", body + 4, 0xFFFFFFF0, "object size out of range"},
        {"body size small", body + 4, 2, "object size out of range"},
        {"element count", body + 8, 0x40000000, "element count out of range"},
    };
    for (const Case& c : cases) {
        std::string bad = file;
        putWord(bad, c.at, c.word);
        ZrLogCapture log;
        cSerHolder target;
        EXPECT_EQ(loadFromBytes(bad, &target), nullptr) << c.what;
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.message)) << c.what << ": " << log.text(ZrLog::CHANNEL_ERROR);
        target.mpLater = nullptr;
        freeGraph(target);
    }
}

TEST(ZrSerializerBinary, EveryTruncationFailsCleanly) {
    HolderFixture f;
    const std::string file = saveToBytes(&f.h);
    ZrLogCapture log;
    for (size_t n = 0; n < file.size(); ++n) {
        cSerHolder target;
        EXPECT_EQ(loadFromBytes(file.substr(0, n), &target), nullptr) << n;
        target.mpLater = nullptr;
        freeGraph(target);
    }
    // Without a target the half-made root is not left behind (the leak check sees it).
    EXPECT_EQ(loadFromBytes(file.substr(0, 24 + wordAt(file, 20) + 12), nullptr), nullptr);
}

TEST(ZrSerializerBinary, ValuesCannotRunPastTheirObject) {
    cSerItem root, child;
    root.mpOther = &child;
    child.mValue = 3;
    child.mName = ZrString("abc");
    std::string file = saveToBytes(&root);
    // Root body: reference, size, (1, value), (1, ""), (1, child reference), then the child's size.
    const size_t childSize = 24 + wordAt(file, 20) + 29;
    ASSERT_EQ(wordAt(file, childSize), 4u + 8 + 8 + 8);
    putWord(file, childSize, 4 + 8 + 4 + 1); // the text's count and first character only
    ZrLogCapture log;
    cSerItem target;
    EXPECT_EQ(loadFromBytes(file, &target), nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "value runs past its object")) << log.text(ZrLog::CHANNEL_ERROR);
    delete target.mpOther;
}

TEST(ZrSerializerBinary, ValuesOfNoSizeTakeNoTimeWhateverTheirCount) {
    // A recorded type without an encoding and of size 0, claiming four billion values.
    SerializerBytes file;
    file.u8('B').u8('C').u8('S').u8(0).u16(15).u16(1).u32(1).u32(0).u32(1).u32(4 + 8 + 48 + 16);
    file.u32(4).u32(cSerItem::DTI.getId()).u32(2);
    file.u32(60).u32(0x00000018).u32(0).u32(0).u32(0).u32(0);  // "mGone": an event, size 0
    file.u32(66).u32(0x00040006).u32(0).u32(0).u32(0).u32(0);  // "mValue": u32
    file.text("mGone").text("mValue").u8(0).u8(0).u8(0);
    file.u32(0x00000001).u32(4 + 4 + 8).u32(0xFFFFFFFF).u32(1).u32(9);
    cSerItem item;
    ASSERT_EQ(loadFromBytes(file.s, &item), &item);
    EXPECT_EQ(item.mValue, 9u);
}

TEST(ZrSerializerBinary, UnwritableOrUnreadableStreams) {
    cSerItem item;
    ZrStream none;
    ZrSerializer s;
    EXPECT_FALSE(s.saveBinary(&none, 1, &item, 0, nullptr));
    EXPECT_EQ(s.loadBinary(&none, 1, &item), nullptr);
}

TEST(ZrSerializerBinary, CustomValuesTravelAsTheirTexts) {
    cSerCustom c;
    c.mValue.mType = ZrString("rTexture");
    c.mValue.mPath = ZrString("tex\\a");
    c.mAfter = 6;
    const std::string file = saveToBytes(&c);
    // The value: a count byte and the two texts.
    EXPECT_NE(file.find(std::string("\x02rTexture\0tex\\a\0", 16)), std::string::npos);
    cSerCustom loaded;
    ASSERT_EQ(loadFromBytes(file, &loaded), &loaded);
    EXPECT_STREQ(loaded.mValue.mType.getText(), "rTexture");
    EXPECT_STREQ(loaded.mValue.mPath.getText(), "tex\\a");
    EXPECT_EQ(loaded.mAfter, 6u);
}

TEST(ZrSerializerBinary, EveryPlainValueTypeRoundTripsWordForWord) {
    cSerValues values;
    values.fill();
    const std::string file = saveToBytes(&values);
    cSerValues loaded;
    ASSERT_EQ(loadFromBytes(file, &loaded), &loaded);
    EXPECT_EQ(values.differences(loaded), std::vector<std::string>{});
    // Values go out as their bytes: the sphere's four floats after its count.
    const float sphere[4] = {0.25f * 16, 0.25f * 17, 0.25f * 18, 0.25f * 19};
    EXPECT_NE(file.find(std::string(reinterpret_cast<const char*>(sphere), 16)), std::string::npos);
}
