// The damage-state mesh table of a model attachment, read from mesh selectors over a mesh
// group instance made in code.
#include "game/simvis/modeldamagemeshes.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/meshselector.h"
#include "shared/renderanim/rendermodel.h"

namespace
{
using Table = std::array<int32_t, kDamageStateCount>;
// The two markers tell apart a state that no selector covers from a state whose selector names
// meshes the list does not hold. Neither is drawn.
constexpr int32_t kNone = ModelDamageMeshes::kNoMesh;
constexpr int32_t kMissing = ModelDamageMeshes::kMissingMesh;

Dictionary::Key Name(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// A selector condition on "damage_state" (a state sub-condition), or on another state.
dca::SubCondition StateIs(const char* value, const char* state = "damage_state")
{
    // The value and the state name are separate, so a case can pair a known value such as "wreck"
    // with a state the table must ignore.
    dca::SubCondition condition;
    condition.type = dca::SubConditionType::State;
    condition.name = dca::GetKey(state);
    condition.stateValue = dca::GetKey(value);
    return condition;
}

// An entry left without conditions applies to every damage state.
ra::MeshSelectorEntry Entry(std::vector<const char*> meshes, dca::ConditionBP conditions = {})
{
    ra::MeshSelectorEntry entry;
    for (const char* mesh : meshes)
    {
        entry.meshNames.push_back(Name(mesh));
    }
    entry.conditions = std::move(conditions);
    return entry;
}

// A group of three model-group nodes: "hull" (by its mesh resource name), "hull_dmg" and
// "wreck" (by node name).
class ModelDamageMeshesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto& part : m_parts)
        {
            part = std::make_unique<ra::MeshModelGroup>();
        }
        // Only this part gets a resource name, and its node is called "node0", so finding "hull"
        // proves the search by resource name. The other two parts can be found only through their
        // node names.
        m_parts[0]->SetName("hull");
        m_group.AddNode("node0", m_parts[0].get());
        m_group.AddNode("hull_dmg", m_parts[1].get());
        m_group.AddNode("wreck", m_parts[2].get());
        // The instances stand in the order the nodes were added, which gives the indices expected
        // below: 0 for hull, 1 for hull_dmg and 2 for wreck.
        m_instance = m_group.CreateInstance(0, nullptr);
    }

    // Builds into the one shared m_meshes and reads every state back. The selector is gone when
    // this returns, so later calls such as GetDrawnIndex have to work from the finished table.
    Table Build(std::vector<ra::MeshSelectorEntry> entries)
    {
        ra::MeshSelector selector;
        selector.entries = std::move(entries);
        m_meshes.Build(selector, m_instance.get());
        Table table{};
        for (int32_t state = 0; state < kDamageStateCount; ++state)
        {
            table[static_cast<size_t>(state)] = m_meshes.GetMeshIndex(state);
        }
        return table;
    }

    // Members are destroyed in reverse order: the instance goes before its group, and the group
    // before the parts it was given by plain pointer. Keep this order of declaration.
    std::array<std::unique_ptr<ra::MeshModelGroup>, 3> m_parts;
    ra::MeshGroup m_group;
    std::unique_ptr<ra::MeshInstance> m_instance;
    ModelDamageMeshes m_meshes;
};

TEST(DamageStateIndexTest, TheFourKeysInOrderAndNoneForAnyOther)
{
    const struct
    {
        const char* key;
        int32_t index;
    } cases[] = {{"healthy", 0}, {"light_damage", 1},           {"heavy_damage", 2},
                 {"wreck", 3},   {"burning", kDamageStateNone}, {"", kDamageStateNone}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(DamageStateIndex(dca::GetKey(c.key)), c.index) << c.key;
    }
    // The round trip from index to key and back covers each state, so the two functions cannot
    // drift apart.
    for (int32_t state = 0; state < kDamageStateCount; ++state)
    {
        EXPECT_EQ(DamageStateIndex(DamageStateKey(state)), state);
    }
    EXPECT_EQ(DamageStateKey(kDamageStateNone), dca::Key::INVALID);
}

TEST_F(ModelDamageMeshesTest, SelectorsBuildTheTable)
{
    // Several conditions in one selector act as alternatives: hull_dmg with light_damage and
    // heavy_damage fills both columns. If a selector names several meshes, the order of the
    // instance list decides, not the order of the names: {"turret", "wreck", "hull"} skips the
    // unknown turret and gives hull's 0, not wreck's 2.
    const struct
    {
        const char* what;
        std::vector<ra::MeshSelectorEntry> entries;
        // The columns are healthy, light_damage, heavy_damage and wreck. The values are positions
        // in the instance list or one of the two markers.
        Table expected;
    } cases[] = {
        {"no selectors", {}, {kNone, kNone, kNone, kNone}},
        {"without conditions: every state", {Entry({"hull"})}, {0, 0, 0, 0}},
        {"a selector that names no mesh",
         {Entry({}, {StateIs("wreck")})},
         {kNone, kNone, kNone, kNone}},
        {"by state",
         {Entry({"hull"}, {StateIs("healthy")}),
          Entry({"hull_dmg"}, {StateIs("light_damage"), StateIs("heavy_damage")}),
          Entry({"wreck"}, {StateIs("wreck")})},
         {0, 1, 1, 2}},
        {"a later selector overwrites",
         {Entry({"hull"}), Entry({"wreck"}, {StateIs("heavy_damage")})},
         {0, 0, 2, 0}},
        {"the first instance of the list it names",
         {Entry({"turret", "wreck", "hull"}, {StateIs("wreck")})},
         {kNone, kNone, kNone, 0}},
        {"an unknown damage-state value changes nothing",
         {Entry({"hull"}, {StateIs("healthy")}), Entry({"wreck"}, {StateIs("smouldering")})},
         {0, kNone, kNone, kNone}},
        {"a condition on another state changes nothing",
         {Entry({"wreck"}, {StateIs("wreck", "weapon_state")})},
         {kNone, kNone, kNone, kNone}},
        {"a missing mesh",
         {Entry({"turret"}, {StateIs("light_damage")})},
         {kNone, kMissing, kNone, kNone}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Build(c.entries), c.expected) << c.what;
    }
}

TEST_F(ModelDamageMeshesTest, RebuildResetsTheTable)
{
    // This fills all four states with 0, so any zero left in the first three columns of the next
    // result would be a leftover.
    Build({Entry({"hull"})});
    EXPECT_EQ(Build({Entry({"wreck"}, {StateIs("wreck")})}), (Table{kNone, kNone, kNone, 2}));
}

TEST_F(ModelDamageMeshesTest, OnlyAStateWithAMeshOfTheListIsDrawn)
{
    Build({Entry({"hull"}, {StateIs("healthy")}), Entry({"turret"}, {StateIs("light_damage")}),
           Entry({"wreck"}, {StateIs("wreck")})});
    // State 1 holds the missing marker and state 2 the one for no mesh; both come out as -1, as do
    // the values outside the four states.
    const struct
    {
        int32_t state;
        int32_t drawn;
    } cases[] = {{0, 0}, {1, -1}, {2, -1}, {3, 2}, {kDamageStateNone, -1}, {-1, -1}, {9, -1}};
    const RunTimeStruct::Buffer bones;
    for (const auto& c : cases)
    {
        EXPECT_EQ(m_meshes.GetDrawnIndex(c.state), c.drawn) << c.state;
        if (c.drawn < 0)
        {
            // The pointers passed are null, so a state that is not drawn has to be turned down
            // before any of them is needed.
            EXPECT_FALSE(m_meshes.Draw(9, c.state, nullptr, bones, nullptr, nullptr)) << c.state;
        }
    }
    // A model group without a model at any level draws nothing either.
    EXPECT_FALSE(m_meshes.Draw(0, 0, nullptr, bones, nullptr, nullptr));
    // Without a list every state is out of range.
    ra::MeshSelector selector;
    selector.entries.push_back(Entry({"hull"}));
    m_meshes.Build(selector, nullptr);
    // The selector did name a mesh, so with no list to search the state counts as missing rather
    // than as not covered.
    EXPECT_EQ(m_meshes.GetMeshIndex(0), kMissing);
    EXPECT_EQ(m_meshes.GetDrawnIndex(0), -1);
}

TEST_F(ModelDamageMeshesTest, TheTransformGetsItsFourthColumn)
{
    Math::Matrix43f placed = Math::Matrix43f::Identity();
    // A value off the diagonal shows up a transposed copy, which an identity rotation would hide.
    // The translation lies in row 3.
    placed.m[0][1] = 0.5f;
    placed.m[3][0] = 7.0f;
    placed.m[3][2] = -2.0f;
    m_meshes.SetTransform(placed);
    const Math::Matrix4f& m = m_meshes.GetTransform();
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_EQ(m.m[row][column], placed.m[row][column]) << row << column;
        }
        // The added column is 0, 0, 0, 1 from top to bottom, which keeps the translation in row 3
        // in effect for points.
        EXPECT_EQ(m.m[row][3], row == 3 ? 1.0f : 0.0f) << row;
    }
}

TEST_F(ModelDamageMeshesTest, MadeOnlyWhenTheFirstEntryIsAModelGroup)
{
    ra::RenderModel model;
    EXPECT_NE(ModelDamageMeshes::Create(model, m_instance.get()), nullptr);
    EXPECT_EQ(ModelDamageMeshes::Create(model, nullptr), nullptr);
    ra::MeshGroup empty;
    // The temporary instance lives until the end of the full expression, which is long enough for
    // a call that makes nothing.
    EXPECT_EQ(ModelDamageMeshes::Create(model, empty.CreateInstance(0, nullptr).get()), nullptr);
    // A nested group first.
    ra::MeshGroup outer;
    outer.AddNode("inner", &m_group);
    outer.AddNode("hull", m_parts[0].get());
    // The hull in second place is a model group, but it does not help: the first entry alone
    // decides.
    EXPECT_EQ(ModelDamageMeshes::Create(model, outer.CreateInstance(0, nullptr).get()), nullptr);
}
}  // namespace
