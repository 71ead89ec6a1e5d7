// Squad limits: a blueprint with "squad_availability_ext" is limited per player, counting the
// player's squads of it and those pending; modifiers move the limit from the next refresh.
#include "game/gamemod/mod/squadavailabilitytracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/testmodifiers.h"

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;
constexpr uint32_t kAvailabilityModifier = 5;

// Loads two squad blueprints that differ only in the availability bag, so hero is limited to 1 and
// line has no limit, then builds a world with one player. The tests read that player's tracker
// through Tracker().
class SquadAvailabilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        const std::string squad =
            "squad_loadout_ext = {}\nsquad_ui_ext = {}\n"
            "squad_formation_ext = {}\n";
        folder.Write("SBPs/hero.attr", squad + "squad_availability_ext = { availability_max = 1 }");
        folder.Write("SBPs/line.attr", squad);
        // The attribute files are written before this point because folder.Load() is what makes
        // them available as groups; the lookups below depend on it.
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        ASSERT_TRUE(folder.Load());
        hero = PropertyBagGroupManager::Instance()->GetGroup("sbps\\hero");
        line = PropertyBagGroupManager::Instance()->GetGroup("sbps\\line");
        ASSERT_TRUE(hero && line);
        world = std::make_unique<ModWorld>();
        ASSERT_TRUE(world->AddPlayer(world->CreateModPlayer(kBase)));
        player = static_cast<ModPlayer*>(world->GetPlayerFromID(kBase));
    }
    void TearDown() override
    {
        // The world goes first, while the family manager it was built under still exists. It owns
        // the player, so the raw player pointer dangles from here on.
        world.reset();
        FamilyManager::Destroy();
    }
    SquadAvailabilityTracker& Tracker() { return player->GetSquadAvailability(); }

    testsupport::BlueprintFolder folder;
    std::unique_ptr<ModWorld> world;
    ModPlayer* player = nullptr;
    const PropertyBagGroup* hero = nullptr;
    const PropertyBagGroup* line = nullptr;
};

TEST_F(SquadAvailabilityTest, OwnedAndPendingSquadsCountAgainstTheLimit)
{
    // Only hero carries the availability bag, so the tracker holds one entry although two squad
    // blueprints are loaded.
    EXPECT_EQ(Tracker().GetLimits().size(), 1u);
    EXPECT_EQ(Tracker().GetRemaining(line), SquadAvailabilityTracker::kUnlimited);
    EXPECT_FALSE(Tracker().IsLimited(line));
    EXPECT_EQ(Tracker().GetRemaining(hero), 0) << "limits start at 0 until refreshed";
    Tracker().RefreshLimits();
    EXPECT_EQ(Tracker().GetRemaining(hero), 1);

    // Pending squads use up the limit before any squad exists: 1 - 0 owned - 1 pending = 0.
    Tracker().AddPending(hero);
    EXPECT_EQ(Tracker().GetRemaining(hero), 0) << "one pending, none owned";
    EXPECT_TRUE(Tracker().RemovePending(hero));
    EXPECT_FALSE(Tracker().RemovePending(hero)) << "already 0";
    EXPECT_EQ(Tracker().GetPending(hero), 0u);
    EXPECT_EQ(Tracker().GetPendingCounts().size(), 1u) << "pairs stay";

    world->CreateSquad(hero, kBase);
    world->CreateSquad(line, kBase);
    // The line squad must not count here: 1 - 1 owned hero = 0, where counting both would give -1.
    EXPECT_EQ(Tracker().GetRemaining(hero), 0) << "one owned";
    EXPECT_EQ(CountPlayerSquadsOfBlueprint(player, hero), 1);
    EXPECT_EQ(CountPlayerSquadsOfBlueprint(nullptr, hero), 0);
}

TEST_F(SquadAvailabilityTest, ModifiersMoveTheLimitFromTheNextRefresh)
{
    world->CreateSquad(hero, kBase);
    // Keeps both modifiers alive to the end of the test, since the player is handed raw pointers.
    std::vector<std::unique_ptr<Modifier>> owned;
    owned.push_back(simtest::MakeModifier(Modifier::AT_SquadType, Modifier::TF_Squad,
                                          kAvailabilityModifier, Modifier::UT_Addition, 1.0f));
    // The returned value is needed again to remove this same modifier below.
    const uint32_t added =
        player->ApplyBlueprintModifier(ModPlayer::BM_Squad, owned.back().get(), hero->GetID());
    // The remainder is not clamped at zero: 0 - 1 owned = -1.
    EXPECT_EQ(Tracker().GetRemaining(hero), -1) << "limit 0 before the first refresh";
    // The income step also refreshes the limits, giving 1 + 1 = 2 here.
    player->SimulateIncome();
    EXPECT_EQ(Tracker().GetRemaining(hero), 1) << "2 - 1 owned";
    player->RemoveBlueprintModifier(ModPlayer::BM_Squad, owned.back().get(), hero->GetID(), added);
    owned.push_back(simtest::MakeModifier(Modifier::AT_SquadType, Modifier::TF_Squad,
                                          kAvailabilityModifier, Modifier::UT_Multiplication,
                                          0.0f));
    player->ApplyBlueprintModifier(ModPlayer::BM_Squad, owned.back().get(), hero->GetID());
    // The stored limit is still 2 although the addition is gone and the zero factor applied, so 2
    // - 1 owned = 1.
    EXPECT_EQ(Tracker().GetRemaining(hero), 1) << "not before the next refresh";
    player->SimulateIncome();
    // The refresh starts again from the blueprint's 1, times 0, which gives 0 - 1 owned = -1.
    EXPECT_EQ(Tracker().GetRemaining(hero), -1) << "limit 0 with one owned";
    // A limit of 0 is still a limit and differs from having none.
    EXPECT_TRUE(Tracker().IsLimited(hero));
}
}  // namespace
