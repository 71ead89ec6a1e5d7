// Name-set fields: the accessor over a member container, and their form in binary effect files.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/effectbytes.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxreflect.h"

namespace
{
// The fields hold positions in this list while files hold the names: 0 is "Ground", 3 is "Sky".
const std::vector<std::string> kLayers = {"Ground", "Water", "Air", "Sky"};

// An effect class with a name set held in a sequence and one held in a set, between two plain
// fields so that a read out of step shows.
class LayeredEffect : public FXBase
{
public:
    LayeredEffect() : FXBase(Dictionary::Key()) {}
    const Reflect::FieldListTable* GetFieldListTable() const override { return &Table(); }
    static const Reflect::FieldListTable& Table();

    int32_t m_before = 0;
    // A sequence keeps the order in which values were added, whereas the set below sorts them; the
    // tests rely on this difference.
    std::vector<int32_t> m_layers;
    std::set<int32_t> m_masks;
    int32_t m_after = 0;
};

const Reflect::DataAccessObjectFactory<LayeredEffect, FXBase> g_layeredFactory;

// The order of the entries is the order of the fields in a file. The factory entry takes index 0
// and "Before" index 1, so the name sets are entries 2 and 3.
const Reflect::FieldListTable& LayeredEffect::Table()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        // Gone as soon as the lambda returns, so no entry may keep a pointer into it.
        const LayeredEffect prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>("LayeredEffect",
                                                                         &g_layeredFactory));
        list.AddBasic("Before", prototype, &LayeredEffect::m_before);
        list.AddNameSet("Layers", prototype, &LayeredEffect::m_layers, kLayers);
        list.AddNameSet("Masks", prototype, &LayeredEffect::m_masks, kLayers);
        list.AddBasic("After", prototype, &LayeredEffect::m_after);
        return made;
    }();
    return table;
}

// The cast is unchecked: index must be 2 or 3, the entries added with AddNameSet.
const Reflect::DataAccessNameSet& Field(size_t index)
{
    return static_cast<const Reflect::DataAccessNameSet&>(
        LayeredEffect::Table().NewestFieldList()->Get(index));
}

// Counts up from 0 until the accessor reports that there is no further entry.
std::vector<int32_t> Entries(const Reflect::DataAccessNameSet& field, const void* object)
{
    std::vector<int32_t> values;
    int32_t value = 0;
    for (size_t i = 0; field.GetEntry(object, i, value); ++i) values.push_back(value);
    return values;
}

// Passing its own type to the base lets chained calls return Bytes, so Root() can be followed by
// the field values directly.
class Bytes : public fxtest::EffectBytes<Bytes>
{
public:
    // Untagged header, version 4, no tables; then the root's class key.
    Bytes& Root() { return Header(4).U32(Reflect::ClassFactoryKey("LayeredEffect")); }
};

// The caller owns the result and deletes it. Null means that the reader refused the bytes or that
// the root was of another class.
LayeredEffect* Read(const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    return dynamic_cast<LayeredEffect*>(fx::ReadBinaryEffect(stream, "nameset test"));
}

std::vector<uint8_t> Write(LayeredEffect& root, bool tagged = false, uint32_t width = 0)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    std::string error;
    EXPECT_TRUE(fx::WriteBinaryEffect(stream, &root, &error, tagged, width)) << error;
    // Copied out, because the stream and its buffer end with this function.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

class NameSetTest : public ::testing::Test
{
protected:
    // Builds the table, and with it the factory entry for "LayeredEffect", before a test reads
    // bytes that name the class by its key alone.
    void SetUp() override { LayeredEffect::Table(); }
};

TEST_F(NameSetTest, TheAccessorEnumeratesRemovesAndAddsOnceOverSequencesAndSets)
{
    for (size_t index : {size_t{2}, size_t{3}})
    {
        const Reflect::DataAccessNameSet& field = Field(index);
        EXPECT_EQ(field.GetKind(), Reflect::AccessKind::NameSet);
        EXPECT_EQ(field.GetValueNames(), kLayers);
        LayeredEffect object;
        EXPECT_TRUE(Entries(field, &object).empty());
        field.Add(&object, 3);
        field.Add(&object, 1);
        field.Add(&object, 3);  // held already
        // Adding 3, 1, 3 leaves two values: the sequence keeps them as 3, 1 and the set sorts them
        // to 1, 3.
        const std::vector<int32_t> expected =
            index == 2 ? std::vector<int32_t>{3, 1} : std::vector<int32_t>{1, 3};
        EXPECT_EQ(Entries(field, &object), expected) << field.GetName();
        // A marker no field holds here, so a write by the failing call would show.
        int32_t value = -7;
        EXPECT_FALSE(field.GetEntry(&object, 2, value));
        EXPECT_EQ(value, -7) << "past the end gives nothing";
        field.Remove(&object, 3);
        field.Remove(&object, 2);  // not held
        EXPECT_EQ(Entries(field, &object), (std::vector<int32_t>{1}));
    }
}

TEST_F(NameSetTest, AMemberOutsideTheObjectIsNeitherReadNorChanged)
{
    std::vector<int32_t> touched;
    // Each of the three callbacks would leave a trace: the first sets value to 0 and reports
    // success, the others append to touched. With no offset the accessor has to turn back before
    // calling them.
    const Reflect::DataAccessNameSet outside(
        "Outside", Reflect::DataAccess::kNoOffset, kLayers,
        [](const void*, size_t, int32_t& value)
        {
            value = 0;
            return true;
        },
        [&touched](void*, int32_t value) { touched.push_back(value); },
        [&touched](void*, int32_t value) { touched.push_back(value); });
    LayeredEffect object;
    int32_t value = -1;
    EXPECT_FALSE(outside.GetEntry(&object, 0, value));
    outside.Add(&object, 1);
    outside.Remove(&object, 1);
    EXPECT_TRUE(touched.empty());
    EXPECT_EQ(value, -1);
}

TEST_F(NameSetTest, NamesAreWrittenUntaggedAfterTheirCount)
{
    LayeredEffect object;
    object.m_before = 5;
    // Written as a count of 2, then "Air" and "Ground": the order held, not the order of kLayers.
    object.m_layers = {2, 0};
    object.m_masks = {3};
    object.m_after = 9;
    const uint32_t width = 8;
    // Tagged: the plain fields carry tags, the name sets none.
    const Bytes expected = Bytes()
                               .U8(1)
                               .U32(width)
                               .U32(fx::kBinaryEffectMagic)
                               .U32(4)
                               .U32(0)
                               .Tag("Factory", width)
                               .U32(Reflect::ClassFactoryKey("LayeredEffect"))
                               .Tag("Before", width)
                               .U32(5)
                               .U32(2)
                               .Str("Air")
                               .Str("Ground")
                               .U32(1)
                               .Str("Sky")
                               .Tag("After", width)
                               .U32(9);
    EXPECT_EQ(Write(object, true, width), expected.data);
}

// Names are matched to their positions in kLayers. A dropped or repeated name must still be
// consumed, or the fields after it would be read from the wrong place.
TEST_F(NameSetTest, ReadingReplacesTheValuesWithTheKnownNames)
{
    const struct
    {
        const char* what;
        std::vector<std::string> names;
        std::vector<int32_t> layers;
    } cases[] = {
        {"no names empties the set", {}, {}},
        {"names in file order", {"Sky", "Ground"}, {3, 0}},
        {"without regard to case", {"wATER"}, {1}},
        {"unknown and empty names are dropped", {"Lava", "", "Air"}, {2}},
        {"a repeated name counts once", {"Air", "air"}, {2}},
    };
    for (const auto& c : cases)
    {
        // 11 and 12 frame the name sets. With {"Sky", "Ground"} the count is 2 and the layers
        // become 3 and 0.
        Bytes file = Bytes().Root().U32(11).U32(static_cast<uint32_t>(c.names.size()));
        for (const std::string& name : c.names) file.Str(name);
        file.U32(1).Str("Water").U32(12);
        LayeredEffect* read = Read(file.data);
        ASSERT_NE(read, nullptr) << c.what;
        EXPECT_EQ(read->m_layers, c.layers) << c.what;
        EXPECT_EQ(read->m_masks, (std::set<int32_t>{1})) << c.what;
        EXPECT_EQ(read->m_before, 11) << c.what;
        EXPECT_EQ(read->m_after, 12) << c.what << ": read in step";
        delete read;
    }
}

TEST_F(NameSetTest, AValueOutsideTheNamesIsWrittenEmptyAndDroppedOnReading)
{
    LayeredEffect object;
    // 7 and -1 lie outside the four names but still take their places, so the file counts three
    // names, of which "Water" alone is kept.
    object.m_layers = {7, 1, -1};
    const std::vector<uint8_t> bytes = Write(object);
    LayeredEffect* read = Read(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_layers, (std::vector<int32_t>{1}));
    // Written again it is the file of what was kept.
    LayeredEffect kept;
    kept.m_layers = {1};
    // The loss happens once: the object as read holds just the value 1 and writes the same bytes
    // as one that never held more.
    EXPECT_EQ(Write(*read), Write(kept));
    delete read;
}

TEST_F(NameSetTest, WriteReadWriteGivesIdenticalBytes)
{
    LayeredEffect object;
    object.m_before = -3;
    // Descending, so sorting on the way out or in would change the result.
    object.m_layers = {3, 2, 1, 0};
    object.m_masks = {0, 2};
    object.m_after = 4;
    const std::vector<uint8_t> first = Write(object, true, 16);
    // Read is told neither about tags nor about their width; both come from the header of the
    // file.
    LayeredEffect* read = Read(first);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_layers, object.m_layers);
    EXPECT_EQ(read->m_masks, object.m_masks);
    EXPECT_EQ(Write(*read, true, 16), first);
    delete read;
}

TEST_F(NameSetTest, CountsAboveTheLimitOrTheBytesLeftAndEveryCutAreRefused)
{
    // One above the limit of 256, so the count itself is refused.
    const Bytes tooMany = Bytes().Root().U32(0).U32(257);
    EXPECT_EQ(Read(tooMany.data), nullptr);
    // 200 is within the limit, but the single short name that follows has too few bytes for that
    // many.
    const Bytes beyondBytes = Bytes().Root().U32(0).U32(200).Str("Air");
    EXPECT_EQ(Read(beyondBytes.data), nullptr);
    const Bytes whole = Bytes().Root().U32(0).U32(2).Str("Air").Str("Sky").U32(0).U32(0);
    LayeredEffect* complete = Read(whole.data);
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete->m_layers, (std::vector<int32_t>{2, 3}));
    delete complete;
    // Stops short of the full size, so every proper prefix is tried, from no bytes at all to one
    // byte missing.
    for (size_t cut = 0; cut < whole.data.size(); ++cut)
    {
        const std::vector<uint8_t> part(whole.data.begin(),
                                        whole.data.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_EQ(Read(part), nullptr) << "cut at " << cut;
    }
    // The full count is still read: 256 names.
    Bytes full = Bytes().Root().U32(0).U32(256);
    // The names alternate between two values, so 256 names collapse to the entries 0 and 3.
    for (int i = 0; i < 256; ++i) full.Str(i % 2 == 0 ? "Ground" : "Sky");
    full.U32(0).U32(0);
    LayeredEffect* read = Read(full.data);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_layers, (std::vector<int32_t>{0, 3}));
    delete read;
}

TEST_F(NameSetTest, WritingMoreNamesThanTheLimitFails)
{
    const Reflect::DataAccessNameSet& field = Field(2);
    LayeredEffect object;
    object.m_layers.assign(257, 0);  // filled directly: the accessor would keep one
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(64));
    std::string error;
    EXPECT_FALSE(fx::WriteBinaryEffect(stream, &object, &error));
    // The message states the offending count.
    EXPECT_NE(error.find("257"), std::string::npos) << error;
    // A refused write leaves the object as it was.
    EXPECT_EQ(Entries(field, &object).size(), 257u);
}
}  // namespace
