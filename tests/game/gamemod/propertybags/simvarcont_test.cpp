#include "game/gamemod/simulation/propertybags/simvarcont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "support/tempfolder.h"

namespace
{
// The entries of the block: names of keyed entries, "pop" for the ends of sections.
std::vector<std::string> Entries(const CRCBlock& block)
{
    std::vector<std::string> names;
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e);
        names.emplace_back(keyed != nullptr ? keyed->GetName() : "pop");
    }
    return names;
}

class SimVarContTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Write("attributes.attr",
                       "attrib 1\nsim_variable = { \"ember_charge\", \"zeal\" }\n");
        fs::FilePath::AddAlias("SimVarTest", "folder", m_folder.Path(), 0);
        ASSERT_TRUE(FamilyManager::Create("SimVarTest:"));
    }
    void TearDown() override
    {
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("SimVarTest");
    }
    testsupport::TempFolder m_folder;
};

TEST_F(SimVarContTest, EmptyContainerWritesBothSectionsAndTheHeading)
{
    const SimVarCont empty;
    CRCBlock block;
    empty.AddToSyncToken(block);
    EXPECT_EQ(Entries(block),
              (std::vector<std::string>{"SimVarCont", "pop", "SimVarContTargets", "pop"}));
    EXPECT_EQ(block.GetCRCValue(), 0u);
    std::string text;
    empty.AppendDebugString(text);
    EXPECT_EQ(text, "SimVarCont:\n");
}

TEST_F(SimVarContTest, ValuesAndTargetsInInsertionOrder)
{
    SimVarCont cont;
    cont.values.push_back({1, 2.5f});
    cont.values.push_back({7, -0.125f});         // not in the family
    cont.values.push_back({0xFFFFFFFFu, 3.0f});  // the key -1
    Target there;
    there.SetPosition({1.0f, 0.0f, 2.0f});
    cont.targets.push_back({0, there});

    CRCBlock block;
    cont.AddToSyncToken(block);
    EXPECT_EQ(Entries(block),
              (std::vector<std::string>{"SimVarCont", "key", "val", "key", "val", "key", "val",
                                        "pop", "SimVarContTargets", "key", "Target", "Kind", "Mark",
                                        "ObjectID", "X", "Y", "Z", "pop", "pop"}));

    // A copy is element by element the same container.
    const SimVarCont copy = cont;
    CRCBlock copied;
    copy.AddToSyncToken(copied);
    EXPECT_EQ(copied.GetCRCValue(), block.GetCRCValue());

    // The value text is the same under a locale that writes a decimal comma.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    std::string text;
    copy.AppendDebugString(text);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text,
              "SimVarCont:\n"
              "\tzeal : 2.500000\n"
              "\tundefined_family_id : -0.125000\n"
              "\tundefined_family_id : 3.000000\n"
              "\tember_charge : " +
                  there.GetDebugString());
    EXPECT_EQ(there.GetDebugString(), "Target: kind 2 id 0 position 1.000000 0.000000 2.000000\n");
}
}  // namespace

namespace
{
// Lookups sort a table appended in bulk by index (unsigned) and keep, of equal indices, the
// entry appended last; a missing entry is inserted at its sorted place.
TEST(SimVarContLookups, BulkAppendsNormaliseKeepingTheLastDuplicate)
{
    SimVarCont cont;
    cont.AppendUnsorted(7, 1.0f);
    cont.AppendUnsorted(0xFFFFFFFFu, 9.0f);
    cont.AppendUnsorted(2, 3.0f);
    cont.AppendUnsorted(7, 4.0f);
    cont.AppendUnsorted(2, 5.0f);
    cont.AppendUnsorted(7, 6.0f);
    EXPECT_FLOAT_EQ(cont.GetSimVar(7), 6.0f);
    const std::vector<std::pair<uint32_t, float>> expected = {
        {2, 5.0f}, {7, 6.0f}, {0xFFFFFFFFu, 9.0f}};
    using Entries = std::vector<std::pair<uint32_t, float>>;
    EXPECT_EQ(Entries(cont.values.begin(), cont.values.end()), expected);

    EXPECT_FLOAT_EQ(cont.GetSimVar(3), 0.0f);  // absent: 0, nothing inserted
    EXPECT_EQ(cont.values.size(), 3u);
    cont.GetOrInsert(3) = 2.0f;
    cont.GetOrInsert(0) += 1.0f;
    ASSERT_EQ(cont.values.size(), 5u);
    EXPECT_EQ(cont.values[0], (std::pair<uint32_t, float>{0, 1.0f}));
    EXPECT_EQ(cont.values[2], (std::pair<uint32_t, float>{3, 2.0f}));
    EXPECT_EQ(cont.values[4].first, 0xFFFFFFFFu);
}
}  // namespace

namespace
{
std::vector<uint8_t> Saved(const SimVarCont& table)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    {
        fs::Chunky chunky(stream);
        table.Save(chunky);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Loads `bytes` into `table`: 1 read, 0 no "SIMV" chunk, -1 refused (the reader threw).
int LoadInto(std::vector<uint8_t> bytes, SimVarCont& table)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    try
    {
        return table.Load(chunky) ? 1 : 0;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return -1;
    }
}

// Save, load and save again give the same bytes, values in their saved (unsorted) order until
// a lookup normalises them, targets included; cuts, a later version and a target too long are
// refused and leave the table as it was; a save without the chunk reads nothing.
TEST(SimVarContSave, RoundTripAndDamagedInput)
{
    SimVarCont table;
    table.AppendUnsorted(7, 2.5f);
    table.AppendUnsorted(1, -4.0f);
    table.AppendUnsorted(7, 3.0f);
    Target where;
    where.SetPosition({1.0f, 2.0f, 3.0f});
    table.targets.push_back({4, where});
    const std::vector<uint8_t> bytes = Saved(table);

    SimVarCont copy;
    ASSERT_EQ(LoadInto(bytes, copy), 1);
    EXPECT_EQ(Saved(copy), bytes);
    EXPECT_FLOAT_EQ(copy.GetSimVar(7), 3.0f);  // the entry appended last
    EXPECT_FLOAT_EQ(copy.GetSimVar(1), -4.0f);
    ASSERT_EQ(copy.targets.size(), 1u);
    EXPECT_EQ(copy.targets[0].first, 4u);
    EXPECT_TRUE(copy.targets[0].second == where);
    CRCBlock a;
    CRCBlock b;
    copy.AddToSyncToken(a);
    table.Normalise();
    table.AddToSyncToken(b);
    EXPECT_EQ(a.GetCRCValue(), b.GetCRCValue());

    const std::vector<uint8_t> kept = Saved(copy);
    for (size_t size = 1; size < bytes.size(); ++size)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        const int result = LoadInto(cut, copy);
        EXPECT_NE(result, 1) << size;
        ASSERT_EQ(Saved(copy), kept) << size;
    }
    // The chunk header: type, id, version...
    std::vector<uint8_t> later = bytes;
    const uint8_t id[] = {'S', 'I', 'M', 'V'};
    const auto at = std::search(later.begin(), later.end(), std::begin(id), std::end(id));
    ASSERT_NE(at, later.end());
    at[4] = 2;  // version 2
    EXPECT_EQ(LoadInto(later, copy), -1);
    std::vector<uint8_t> huge = bytes;
    huge[huge.size() - 18] = 0xFF;  // the packed target's size (a position packs in 14 bytes)
    EXPECT_NE(LoadInto(huge, copy), 1);
    EXPECT_EQ(Saved(copy), kept);

    std::vector<uint8_t> other = bytes;
    std::copy(std::begin("XXXX"), std::begin("XXXX") + 4,
              std::search(other.begin(), other.end(), std::begin(id), std::end(id)));
    EXPECT_EQ(LoadInto(other, copy), 0);
    EXPECT_EQ(Saved(copy), kept);
}
}  // namespace
