#include "game/gamemod/simulation/propertybags/simvarcont.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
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
