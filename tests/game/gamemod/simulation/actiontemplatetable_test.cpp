// The action template table: every row yields its class and execution kind, lookups never add
// names, and repeated lookups give distinct objects.

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/damageaction.h"
#include "game/gamemod/simulation/actions/damageupgradeaction.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "support/probeactions.h"

namespace
{
// The class a description is of: its dynamic type.
std::string ClassOf(const ActionInfo& info)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(info).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name != nullptr ? name : typeid(info).name();
    std::free(name);  // NOLINT(cppcoreguidelines-no-malloc): the demangler's buffer
    return text;
}

TEST(ActionTemplateTableTest, EveryRowYieldsItsClassAndKind)
{
    GameActions::RegisterEffectActionCreators();
    const auto rows = ActionTemplateTable::GetRows();
    ASSERT_EQ(rows.size(), 131u);
    ActionInfoRegistry registry;
    for (const ActionTemplateRow& row : rows)
    {
        SCOPED_TRACE(row.path);
        ASSERT_NE(row.create, nullptr);
        const std::unique_ptr<ActionInfo> info = ActionTemplateTable::Create(row.path);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(ClassOf(*info), row.className);
        EXPECT_EQ(info->GetExecutionMask(), row.executionKind);
        // Through the registry the path reaches the same class.
        const ActionInfo* registered = registry.CreateActionInfo(row.path, nullptr);
        ASSERT_NE(registered, nullptr);
        EXPECT_EQ(ClassOf(*registered), row.className);
    }
}

TEST(ActionTemplateTableTest, NamedPairsGiveTheirOwnClasses)
{
    const auto upgrade = ActionTemplateTable::Create("actions\\upgrade\\damage");
    const auto ability = ActionTemplateTable::Create("ACTIONS\\Ability\\Damage");
    ASSERT_NE(upgrade, nullptr);
    ASSERT_NE(ability, nullptr);
    EXPECT_NE(dynamic_cast<DamageUpgradeAction*>(upgrade.get()), nullptr);
    EXPECT_EQ(dynamic_cast<DamageUpgradeAction*>(ability.get()), nullptr);
    EXPECT_NE(dynamic_cast<DamageAction*>(ability.get()), nullptr);
    const auto critical = ActionTemplateTable::Create("actions\\critical\\game_event_action");
    const auto abilityEvent = ActionTemplateTable::Create("actions\\ability\\game_event_action");
    ASSERT_NE(critical, nullptr);
    ASSERT_NE(abilityEvent, nullptr);
    EXPECT_EQ(ClassOf(*critical), "GameEventCriticalActionInfo");
    EXPECT_EQ(ClassOf(*abilityEvent), "GameEventAbilityActionInfo");
}

// Each lookup creates a new object; the table keeps none.
TEST(ActionTemplateTableTest, RepeatedLookupsGiveDistinctObjects)
{
    const auto first = ActionTemplateTable::Create("actions\\ability\\heal_action");
    const auto second = ActionTemplateTable::Create("actions\\ability\\heal_action");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
}

// Empty and unknown names create nothing and add nothing to the table's dictionary.
TEST(ActionTemplateTableTest, UnknownNamesCreateAndAddNothing)
{
    const size_t before = ActionTemplateTable::GetDictionarySize();
    EXPECT_EQ(before, 132u);  // the 131 paths and the empty key
    for (const char* name : {"", "actions\\ability\\no_such_action", "junk", "actions\\ability",
                             "actions\\ability\\damage "})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ActionTemplateTable::Find(name), nullptr);
        EXPECT_EQ(ActionTemplateTable::Create(name), nullptr);
    }
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(ActionTemplateTable::Find("junk_" + std::to_string(i)), nullptr);
    }
    EXPECT_EQ(ActionTemplateTable::GetDictionarySize(), before);
}
}  // namespace
