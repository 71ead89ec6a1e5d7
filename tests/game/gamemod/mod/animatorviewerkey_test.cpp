// Which of a start's two animator actions a machine shows for its local player.

#include "game/gamemod/mod/animatorviewerkey.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/player.h"
#include "engine/corvane/playermanager.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;

TEST(AnimatorViewerKeyTest, AlliesSeeTheAllyActionEveryoneElseTheEnemyAction)
{
    PlayerManager players;
    for (uint32_t i = 0; i < 3; ++i)
    {
        players.AddPlayer(std::make_unique<ModPlayer>(kBase + i));
    }
    ModAlliance alliance(players);
    alliance.SetPlayerTeam(players.GetPlayerAt(0), 0);
    alliance.SetPlayerTeam(players.GetPlayerAt(1), 0);
    alliance.SetPlayerTeam(players.GetPlayerAt(2), 1);
    const dca::Key ally = dca::GetKey("cheer");
    const dca::Key enemy = dca::GetKey("dread");
    struct Case
    {
        const Player* local;
        uint32_t owner;
        dca::Key shown;
    };
    const Case cases[] = {
        {players.GetPlayerAt(0), kBase, ally},               // its own
        {players.GetPlayerAt(0), kBase + 1, ally},           // a team mate's
        {players.GetPlayerAt(0), kBase + 2, enemy},          // an enemy's
        {players.GetPlayerAt(2), kBase + 1, enemy},          // seen from the other side
        {nullptr, kBase, enemy},                             // no local player
        {players.GetPlayerAt(0), Player::InvalidID, enemy},  // no owner
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ChooseViewerActionKey(alliance, c.local, c.owner, ally, enemy), c.shown)
            << c.owner;
    }
}
}  // namespace
