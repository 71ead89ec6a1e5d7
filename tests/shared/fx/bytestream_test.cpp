/*
 * Checks the binary effect format from both sides: effects are written, read back and written
 * again, and files made byte by byte are read or refused. BinEffect is the sample class; its
 * reflection table registers its factory and describes its fields to the reader and writer, which
 * Read and Write wrap around memory streams. A reference by name leads from the reader to
 * LookupFile, which calls Read again on an entry of g_files and keeps the result in g_loaded. The
 * fixture empties these maps and sets the lookup and the array pool before each test.
 */
#include "shared/fx/bytestream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/debug/content.h"
#include "engine/filesystem/ramstream.h"
#include "engine/memory/mempool.h"
#include "shared/fx/effectbytes.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxreflect.h"

namespace
{
// A reflected member that is no effect object.
struct BinInner
{
    int32_t a = 0;
    float b = 0.0f;
};

const Reflect::FieldListTable& InnerTable()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const BinInner prototype;
        auto& list = made.CreateFieldList(4);
        list.AddBasic("A", prototype, &BinInner::a);
        list.AddBasic("B", prototype, &BinInner::b);
        return made;
    }();
    return table;
}

// An effect class with a field of every kind the files carry; as every base it is a node, so
// that the lookup by name can hand it out.
class BinEffect : public FXBase
{
public:
    BinEffect() : FXBase(Dictionary::Key()) {}
    // Of the pointers only m_owned is deleted here. m_values is borrowed, from the array pool
    // after a read or from a test's own array, and m_ref gives back its counted reference by
    // itself.
    ~BinEffect() override { delete m_owned; }

    int32_t GetTypeId() const override { return 1; }
    Dictionary::Key GetNameKey() const override { return FXBase::GetNameKey(); }
    uint32_t GetOwner() const override { return m_owner; }
    const Reflect::FieldListTable* GetFieldListTable() const override { return &Table(); }

    static const Reflect::FieldListTable& Table();

    uint32_t m_owner = 0;
    bool m_flag = false;
    // The default is 1, not 0, so a mode the reader left alone can be told from one read as zero.
    int32_t m_mode = 1;
    int32_t m_count = 0;
    float m_gravity = 0.0f;
    int8_t m_char = 0;
    uint8_t m_byte = 0;
    std::string m_text;
    float* m_values = nullptr;
    int32_t m_valueCount = 0;
    BinInner m_inner;
    FXBase* m_owned = nullptr;
    FXPtr<FXBase> m_ref;
};

// The table keeps the address of this object, so it has to live as long as the table does.
const Reflect::DataAccessObjectFactory<BinEffect, FXBase> g_binFactory;

const Reflect::FieldListTable& BinEffect::Table()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        // Building the prototype must not lead back into Table(): entering the initialiser of a
        // static again from within itself is undefined.
        const BinEffect prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(
            std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>("BinEffect", &g_binFactory));
        // Without tags, fields lie in the file in the order they are added here. Bytes::Body and
        // the hand-made bodies further down follow that order, so a field added or moved here
        // needs the same change there.
        list.AddBasic("Flag", prototype, &BinEffect::m_flag);
        // The stored number is the position of the name: Off is 0, Soft 1, Hard 2.
        list.AddBasicAs("Mode", Reflect::BasicType::Enum, prototype, &BinEffect::m_mode,
                        {"Off", "Soft", "Hard"});
        list.AddBasic("Count", prototype, &BinEffect::m_count);
        list.AddBasic("Gravity", prototype, &BinEffect::m_gravity);
        list.AddBasic("Char", prototype, &BinEffect::m_char);
        list.AddBasic("Byte", prototype, &BinEffect::m_byte);
        list.AddBasic("Text", prototype, &BinEffect::m_text);
        list.AddArray("Values", prototype, &BinEffect::m_values, &BinEffect::m_valueCount);
        list.AddReflectionList("Inner", prototype, &BinEffect::m_inner, InnerTable());
        list.AddPointer("Owned", prototype, &BinEffect::m_owned);
        list.AddPointer("Ref", prototype, &BinEffect::m_ref);
        return made;
    }();
    return table;
}

// A reference that keeps an object on the stack from being deleted by its last counted holder.
void Pin(FXBase& object)
{
    // Nothing here gives this reference back, so when the last FXPtr lets go the count stays above
    // zero and the object ends with its scope.
    object.AddReference();
}

uint32_t BinKey()
{
    // The name must be spelled as in the registration in BinEffect::Table(), since files name the
    // class by this key.
    return Reflect::ClassFactoryKey("BinEffect");
}

// Hand-made files, value by value, little-endian.
class Bytes : public fxtest::EffectBytes<Bytes>
{
public:
    // A BinEffect body with every field at its plain value; the mode as given.
    Bytes& Body(bool modeAsName, const std::string& modeName = "", uint32_t modeIndex = 0)
    {
        U32(BinKey()).U8(1);
        if (modeAsName)
            Str(modeName);
        else
            U32(modeIndex);
        // In field order: count 7, gravity 2.5, char 0xFF (read as -1), byte 9, the text, an array
        // of no values, then 3 and 0.5 for the two members of Inner.
        U32(7).F32(2.5f).U8(0xFF).U8(9).Str("hi").U32(0).U32(3).F32(0.5f);
        return U32(0).U8(0).U32(0);  // no owned object, an empty reference
    }
};

BinEffect* Read(const std::vector<uint8_t>& bytes, const char* source = "test")
{
    // The caller owns the effect returned. Null can mean a refused file or a file whose root is
    // null; the content error count tells them apart.
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    return dynamic_cast<BinEffect*>(fx::ReadBinaryEffect(stream, source));
}

std::vector<uint8_t> Write(FXBase* root, bool tagged = false, uint32_t width = 0)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    std::string error;
    EXPECT_TRUE(fx::WriteBinaryEffect(stream, root, &error, tagged, width)) << error;
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Files by name for the lookup, read through the reader as the manager would.
std::map<std::string, std::vector<uint8_t>> g_files;
std::map<std::string, FXPtr<FXBase>> g_loaded;
int g_lookups = 0;

FXNodeObject* LookupFile(const char* name)
{
    ++g_lookups;
    // The reference stays valid while Read calls back into this function, because inserting into a
    // std::map moves no other entry. The slot is still empty during that read, so a file that
    // names itself is not stopped here; that is left to the reader.
    auto& held = g_loaded[name];
    if (held)
        return dynamic_cast<FXNodeObject*>(held.Get());
    const auto file = g_files.find(name);
    if (file == g_files.end())
        return nullptr;
    BinEffect* loaded = Read(file->second, name);
    if (loaded != nullptr)
        loaded->SetName(Dictionary::Instance().GetKey(name));
    // The map holds the counted reference, so the pointer returned is borrowed and callers must
    // not delete it.
    held = loaded;
    return loaded;
}

class BinaryEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first call registers the factory, without which the reader would not know the class
        // key.
        BinEffect::Table();
        m_pool = MemPoolCreate("bfx test", kMemPoolGeneral, 0, true, 0);
        fx::SetBinaryEffectArrayPool(m_pool);
        g_files.clear();
        g_loaded.clear();
        g_lookups = 0;
        SetFXNodeLookup(&LookupFile);
    }
    void TearDown() override
    {
        SetFXNodeLookup(nullptr);
        // Loaded effects go while the pool still exists, since their arrays lie in its blocks; the
        // reader forgets the pool before it is destroyed.
        g_loaded.clear();
        fx::SetBinaryEffectArrayPool(nullptr);
        MemPoolDestroy(m_pool);
    }

    MemPool* m_pool = nullptr;
};

TEST_F(BinaryEffectTest, ZeroTablesAndFactoryZeroGiveNullWithoutError)
{
    const size_t errors = dbContent::GetErrorCount();
    EXPECT_EQ(Read(Bytes().Header(4).U32(0).data), nullptr);
    EXPECT_EQ(dbContent::GetErrorCount(), errors);
}

TEST_F(BinaryEffectTest, VersionsBelowFiveAreAccepted)
{
    // Hard and index 2 are the same mode, so one expected value serves both ways of storing it.
    const struct
    {
        uint32_t version;
        bool accepted;
    } cases[] = {{1, true}, {2, true}, {4, true}, {5, false}, {9, false}};
    for (const auto& c : cases)
    {
        // Integers for the enum below 3, names from 3.
        const Bytes file = Bytes().Header(c.version).Body(c.version >= 3, "Hard", 2);
        BinEffect* read = Read(file.data);
        EXPECT_EQ(read != nullptr, c.accepted) << c.version;
        if (read != nullptr)
        {
            EXPECT_EQ(read->m_count, 7);
            EXPECT_EQ(read->m_mode, 2);
            delete read;
        }
    }
}

TEST_F(BinaryEffectTest, WrongMagicGivesNull)
{
    // The header value by value: tagged flag, tag width, magic, version and table count, followed
    // by the class key of the root.
    Bytes file;
    file.U8(0).U32(0).U32(0x12345678).U32(4).U32(0).U32(0);
    EXPECT_EQ(Read(file.data), nullptr);
}

TEST_F(BinaryEffectTest, EnumsAreIntegersInVersionTwoAndNamesInThree)
{
    // Names match whatever their case, so "hard" gives 2 and "OFF" gives 0. A name not in the list
    // is no error for the file.
    const struct
    {
        uint32_t version;
        bool asName;
        const char* name;
        uint32_t index;
        int32_t expected;
    } cases[] = {
        {2, false, "", 0, 0},    {2, false, "", 2, 2},    {3, true, "hard", 0, 2},
        {3, true, "Soft", 0, 1}, {3, true, "Loud", 0, 1},  // unknown: the default stays
        {4, true, "OFF", 0, 0},
    };
    for (const auto& c : cases)
    {
        BinEffect* read = Read(Bytes().Header(c.version).Body(c.asName, c.name, c.index).data);
        ASSERT_NE(read, nullptr) << c.version << " " << c.name;
        EXPECT_EQ(read->m_mode, c.expected) << c.version << " " << c.name;
        EXPECT_EQ(read->m_char, -1);  // 0xFF
        delete read;
    }
}

TEST_F(BinaryEffectTest, AnEnumOutsideItsNamesStaysReadableAsAnEmptyName)
{
    BinEffect effect;
    effect.m_mode = 9;
    effect.m_count = 4;
    BinEffect* read = Read(Write(&effect));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_mode, 1);   // the default stays
    EXPECT_EQ(read->m_count, 4);  // and the fields after it are in step
    delete read;
}

TEST_F(BinaryEffectTest, TagOfSixteenHoldsTheNamePaddedWithNul)
{
    BinEffect effect;
    effect.m_gravity = -9.5f;
    const std::vector<uint8_t> bytes = Write(&effect, true, 16);
    // Built from a range, so the NUL padding does not end the string. Seven letters and nine NULs
    // fill the tag of 16, and the value follows directly.
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("Gravity");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at, 16), std::string("Gravity") + std::string(9, '\0'));
    float stored = 0.0f;
    std::memcpy(&stored, bytes.data() + at + 16, sizeof(stored));
    EXPECT_EQ(stored, -9.5f);

    BinEffect* read = Read(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_gravity, -9.5f);
    delete read;
}

TEST_F(BinaryEffectTest, IndexedPathsShareSegmentsPerDepth)
{
    fs::RamStream body;
    ASSERT_TRUE(body.Open(64));
    fx::ByteStreamAdapterExt writer(body, false, 0);
    fx::WriteIndexedPath(writer, "a\\b\\c");
    fx::WriteIndexedPath(writer, "a\\b\\d");
    const std::vector<uint8_t> written(body.GetBuffer(), body.GetBuffer() + body.GetBufferLength());
    // Each path is a count of segments and one index byte per segment. Each depth has its own
    // table: a is 0 in the first, b is 0 in the second, and c and d are 0 and 1 in the third.
    EXPECT_EQ(written, (std::vector<uint8_t>{3, 0, 0, 0, 3, 0, 0, 1}));
    ASSERT_EQ(writer.GetTables().size(), 3u);
    EXPECT_EQ(writer.GetTables()[0].size(), 1u);
    EXPECT_EQ(writer.GetTables()[1].size(), 1u);
    EXPECT_EQ(writer.GetTables()[2].size(), 2u);

    fs::RamStream file;
    ASSERT_TRUE(file.Open(128));
    // The tables are complete only when the last path is written, yet the header that carries them
    // comes first in the file. So the body goes to a stream of its own and is appended after the
    // header.
    writer.WriteHeader(file);
    file.WriteExact(written.data(), written.size());
    file.Seek(0);
    fx::ByteStreamAdapterExt reader(file);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(fx::ReadIndexedPath(reader), "a\\b\\c");
    EXPECT_EQ(fx::ReadIndexedPath(reader), "a\\b\\d");
}

TEST_F(BinaryEffectTest, PathIndexOutsideItsTableOrTablesIsRefused)
{
    // The file has one table with one entry. The first path asks for entry 1 where only 0 exists;
    // the second has two segments and so needs a second table. The header is valid in both cases,
    // and the error comes only when the path is read.
    const std::vector<std::vector<uint8_t>> paths = {{1, 1}, {2, 0, 0}};
    for (const auto& path : paths)
    {
        Bytes file;
        file.Header(4, 1).U32(1).Str("only");
        file.data.insert(file.data.end(), path.begin(), path.end());
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(file.data.data(), file.data.size()));
        fx::ByteStreamAdapterExt reader(stream);
        ASSERT_TRUE(reader.IsValid());
        EXPECT_THROW(fx::ReadIndexedPath(reader), fx::BinaryEffectError);
    }
}

TEST_F(BinaryEffectTest, TheSegmentPastTwoHundredFiftySixIsAnErrorNamingThePath)
{
    fs::RamStream body;
    ASSERT_TRUE(body.Open(1024));
    fx::ByteStreamAdapterExt writer(body, false, 0);
    for (int i = 0; i < 256; ++i) fx::WriteIndexedPath(writer, "seg" + std::to_string(i));
    try
    {
        // An index is one byte, so a table holds 256 entries, 0 to 255. The first table is full by
        // now, but this path adds nothing to it: its new segments go to the second and third. Only
        // "extra" needs a 257th entry.
        fx::WriteIndexedPath(writer, "seg0\\too\\many");  // reuses seg0
        fx::WriteIndexedPath(writer, "extra");
        FAIL() << "the 257th segment was written";
    }
    catch (const fx::BinaryEffectError& error)
    {
        EXPECT_NE(std::string(error.what()).find("'extra'"), std::string::npos) << error.what();
    }
    EXPECT_EQ(writer.GetTables()[0].size(), 256u);
}

TEST_F(BinaryEffectTest, ResourceByNameIsSharedAndOwnedObjectsAreEmbedded)
{
    BinEffect smoke;
    Pin(smoke);
    smoke.SetName(Dictionary::Instance().GetKey("smoke"));
    smoke.m_count = 11;
    g_files["smoke"] = Write(&smoke);

    BinEffect root;
    root.m_ref = &smoke;
    auto* child = new BinEffect();
    child->m_owner = 1;
    child->m_ref = &smoke;
    child->m_count = 5;
    root.m_owned = child;
    BinEffect* read = Read(Write(&root));
    ASSERT_NE(read, nullptr);
    auto* readChild = dynamic_cast<BinEffect*>(read->m_owned);
    ASSERT_NE(readChild, nullptr);
    EXPECT_EQ(readChild->m_count, 5);
    ASSERT_NE(read->m_ref.Get(), nullptr);
    EXPECT_EQ(read->m_ref.Get(), readChild->m_ref.Get());
    EXPECT_EQ(dynamic_cast<BinEffect*>(read->m_ref.Get())->m_count, 11);
    // Both references ask the lookup, the root's and the child's. The second is answered from
    // g_loaded, which is why the two pointers are equal.
    EXPECT_EQ(g_lookups, 2);
    delete read;
}

TEST_F(BinaryEffectTest, WriteReadWriteGivesIdenticalBytes)
{
    BinEffect named;
    Pin(named);
    named.SetName(Dictionary::Instance().GetKey("spark"));
    g_files["spark"] = Write(&named);

    for (const bool tagged : {false, true})
    {
        BinEffect root;
        // Every field gets a value other than its default, so one that the reader dropped would
        // change the bytes of the second write.
        root.m_flag = true;
        root.m_mode = 2;
        root.m_count = -3;
        root.m_gravity = 1.25f;
        root.m_char = -7;
        root.m_byte = 200;
        root.m_text = "a text";
        static float values[3] = {1.0f, 2.0f, 3.0f};
        root.m_values = values;
        root.m_valueCount = 3;
        root.m_inner = {42, 0.75f};
        auto* child = new BinEffect();
        child->m_owner = 1;
        child->m_text = "child";
        root.m_owned = child;
        root.m_ref = &named;

        const std::vector<uint8_t> first = Write(&root, tagged, 24);
        BinEffect* read = Read(first);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_text, "a text");
        ASSERT_EQ(read->m_valueCount, 3);
        EXPECT_EQ(read->m_values[2], 3.0f);
        EXPECT_EQ(read->m_inner.a, 42);
        EXPECT_EQ(Write(read, tagged, 24), first) << tagged;
        read->m_values = nullptr;  // the pool's block
        delete read;
        root.m_values = nullptr;
    }
}

TEST_F(BinaryEffectTest, EveryCutOfAFileIsRefused)
{
    BinEffect root;
    root.m_text = "cut";
    auto* child = new BinEffect();
    child->m_owner = 1;
    root.m_owned = child;
    for (const bool tagged : {false, true})
    {
        const std::vector<uint8_t> whole = Write(&root, tagged, 12);
        // Runs from no bytes at all to one short of the whole, so losing even the last byte must
        // refuse the file.
        for (size_t size = 0; size < whole.size(); ++size)
        {
            const std::vector<uint8_t> cut(whole.begin(),
                                           whole.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(Read(cut), nullptr) << size;
        }
        BinEffect* read = Read(whole);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_text, "cut");
        delete read;
    }
}

TEST_F(BinaryEffectTest, MalformedHeadersAreRefused)
{
    // The counts are refused either for being above the limit, as 257 is, or for promising more
    // than the file holds: 200 tables with data for one, or 100 entries with one string. A tag
    // width of 40 is allowed in itself, but the file ends too soon for it. The short file stops
    // where the root's class key should be.
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"257 tables", Bytes().Header(4, 257)},
        {"tables past the end", Bytes().Header(4, 200).U32(0)},
        {"257 entries", Bytes().Header(4, 1).U32(257)},
        {"entries past the end", Bytes().Header(4, 1).U32(100).Str("x")},
        {"tag width 65", Bytes().U8(1).U32(65).U32(fx::kBinaryEffectMagic).U32(4).U32(0).U32(0)},
        {"tag width past the end",
         Bytes().U8(1).U32(40).U32(fx::kBinaryEffectMagic).U32(4).U32(0).U32(0)},
        {"tagged with width 0", Bytes().U8(1).U32(0).U32(fx::kBinaryEffectMagic).U32(4).U32(0)},
        {"short file", Bytes().Header(4)},
    };
    for (const auto& c : cases)
    {
        const size_t errors = dbContent::GetErrorCount();
        EXPECT_EQ(Read(c.file.data), nullptr) << c.what;
        EXPECT_EQ(dbContent::GetErrorCount(), errors + 1) << c.what;
    }
}

TEST_F(BinaryEffectTest, UnknownFactoryOrHugeArrayRefusesTheWholeFile)
{
    Bytes unknown = Bytes().Header(4).U32(BinKey());
    unknown.U8(0).U32(0).U32(0).F32(0).U8(0).U8(0).Str("").U32(0).U32(0).F32(0);
    // An untagged object carries no length, so without its class the reader cannot tell where the
    // next field starts and has to give up the file.
    unknown.U32(0xDEADBEEF);  // an owned object of no known class
    unknown.U8(0).U32(0);

    Bytes huge = Bytes().Header(4).U32(BinKey());
    // The count is 0x40000000 floats: times 4 bytes that is 0x100000000, which is 0 in 32 bits, so
    // the count has to be checked before it is multiplied.
    huge.U8(0).U32(0).U32(0).F32(0).U8(0).U8(0).Str("").U32(0x40000000);

    for (const Bytes* file : {&unknown, &huge})
    {
        const size_t errors = dbContent::GetErrorCount();
        EXPECT_EQ(Read(file->data), nullptr);
        EXPECT_EQ(dbContent::GetErrorCount(), errors + 1);
    }
}

TEST_F(BinaryEffectTest, AFileNamingItselfLeavesTheReferenceNull)
{
    BinEffect self;
    Pin(self);
    self.SetName(Dictionary::Instance().GetKey("self"));
    self.m_ref = &self;
    g_files["self"] = Write(&self);
    // Lets go while the object is still whole; otherwise the member would release the object in
    // the middle of its own destruction.
    self.m_ref = nullptr;

    const size_t errors = dbContent::GetErrorCount();
    auto* loaded = dynamic_cast<BinEffect*>(LookupFile("self"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_ref.Get(), nullptr);
    EXPECT_EQ(dbContent::GetErrorCount(), errors + 1);
}

TEST_F(BinaryEffectTest, ReferencesByNameLoadAtMostEightDeep)
{
    // c0 refers to c1, c1 to c2, ... c11 to nothing.
    for (int i = 0; i < 12; ++i)
    {
        BinEffect link;
        link.SetName(Dictionary::Instance().GetKey("c" + std::to_string(i)));
        BinEffect next;
        Pin(next);
        next.SetName(Dictionary::Instance().GetKey("c" + std::to_string(i + 1)));
        if (i < 11)
            link.m_ref = &next;
        g_files["c" + std::to_string(i)] = Write(&link);
        // next is declared after link and so is destroyed first. Without this line link would
        // release an object that is already gone.
        link.m_ref = nullptr;
    }
    const size_t errors = dbContent::GetErrorCount();
    auto* at = dynamic_cast<BinEffect*>(LookupFile("c0"));
    int chain = 0;
    while (at != nullptr)
    {
        ++chain;
        at = dynamic_cast<BinEffect*>(at->m_ref.Get());
    }
    // c0 to c8 are loaded, nine in all. The reference in c8 stays null, and only that cut is
    // reported as an error.
    EXPECT_EQ(chain, 1 + fx::kMaxReferenceDepth);  // the file read plus eight by name
    EXPECT_EQ(dbContent::GetErrorCount(), errors + 1);
}
}  // namespace
