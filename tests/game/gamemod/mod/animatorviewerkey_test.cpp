// Which of a start's two animator actions a machine shows for its local player.

#include "game/gamemod/mod/animatorviewerkey.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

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

namespace
{
// A viewer-relative variable: the owner's relationship to the local player chooses; without a
// local player the owner's relationship to game team 0 does, swapped on request.
TEST(AnimatorViewerKeyTest, ViewerVariablesFollowTheOwnersRelationshipToTheViewer)
{
    PlayerManager players;
    for (uint32_t i = 0; i < 3; ++i)
    {
        players.AddPlayer(std::make_unique<ModPlayer>(kBase + i));
    }
    ModAlliance alliance(players);
    alliance.SetPlayerTeam(players.GetPlayerAt(0), 0);
    alliance.SetPlayerTeam(players.GetPlayerAt(1), 1);
    alliance.SetPlayerTeam(players.GetPlayerAt(2), 4);
    const Player* first = players.GetPlayerAt(0);
    const Player* second = players.GetPlayerAt(1);
    const Player* third = players.GetPlayerAt(2);
    struct Case
    {
        const Player* owner;
        const Player* local;
        bool swap;
        std::string_view shown;
        float value;
    };
    const Case cases[] = {
        {first, first, false, "friend", 1.0f},     // its own
        {second, first, false, "enemy", 2.0f},     // an enemy's
        {first, nullptr, false, "friend", 1.0f},   // team 0, nobody watching
        {second, nullptr, false, "enemy", 2.0f},   // team 1, nobody watching
        {second, nullptr, true, "friend", 1.0f},   // ... seen from the other side
        {third, nullptr, false, "neutral", 2.0f},  // another team
        {nullptr, first, false, "neutral", 2.0f},  // no owner
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(
            ChooseViewerText(alliance, c.owner, c.local, c.swap, "friend", "enemy", "neutral"),
            c.shown);
        EXPECT_EQ(ChooseViewerValue(alliance, c.owner, c.local, c.swap, 1.0f, 2.0f), c.value);
    }
}
}  // namespace
