// The first selected squad of the local player, read by presentation code only.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/fatalhandler.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemodui/localselection.h"

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;

// Reports whatever ids the test last stored, in that order.
struct Selection : LocalSelection
{
    std::vector<uint32_t> GetSelectedSquadIDs() const override { return ids; }
    std::vector<uint32_t> ids;
};

TEST(LocalSelection, TheFirstSelectedSquadOfTheLocalPlayer)
{
    World world;
    ASSERT_TRUE(world.AddPlayer(std::make_unique<Player>(kBase)));
    ASSERT_TRUE(world.AddPlayer(std::make_unique<Player>(kBase + 1)));
    const Squad* own = world.CreateSquad(nullptr, kBase);
    const Squad* other = world.CreateSquad(nullptr, kBase + 1);
    ModGameInterface& holder = CreateModGameInterface();
    Selection selection;
    // The instance is a pointer to a local object, so it has to be reset before this test returns.
    LocalSelection::SetInstance(&selection);
    EXPECT_EQ(GetFirstSelectedLocalSquad(), nullptr);  // no local player
    holder.AttachLocalPlayer(world.GetPlayerFromID(kBase));
    // Only the first id counts. With the other player's squad first and the own squad second the
    // answer is null; the search does not move on to the second id.
    struct Case
    {
        std::vector<uint32_t> ids;
        const Squad* expected;
    } cases[] = {
        {{}, nullptr},
        {{own->GetID(), other->GetID()}, own},
        {{other->GetID(), own->GetID()}, nullptr},  // the first names another player's squad
        {{0xFFFFFF}, nullptr},
    };
    for (const Case& c : cases)
    {
        // The registered object is changed in place, so each case takes effect without setting the
        // instance again.
        selection.ids = c.ids;
        EXPECT_EQ(GetFirstSelectedLocalSquad(), c.expected) << c.ids.size();
    }
    LocalSelection::SetInstance(nullptr);
    EXPECT_EQ(GetFirstSelectedLocalSquad(), nullptr);  // headless: nothing selected
    DestroyModGameInterface();
}

#ifndef NDEBUG
// Built only where NDEBUG is not defined. No selection or local player is set up, which outside a
// step would just give null, so the exception comes from the step scope being open.
TEST(LocalSelection, ReadingItInsideAStepStops)
{
    dbFatal::ScopedThrowingHandler fatal;
    GameEventSys::SimulationScope step;
    EXPECT_THROW(GetFirstSelectedLocalSquad(), dbFatal::FatalException);
}
#endif
}  // namespace
