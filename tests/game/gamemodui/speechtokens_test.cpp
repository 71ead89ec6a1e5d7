// The distance, direction and relation tokens of speech requests.

#include "game/gamemodui/speechtokens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/playermanager.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// Copies the codes in order, so comparisons check the sequence as well as the content. A list
// without a code comes out as a single -1, not as an empty vector.
std::vector<int32_t> Codes(const SpeechCodeList& list)
{
    std::vector<int32_t> codes;
    for (size_t i = 0; i < list.GetCount(); ++i)
    {
        codes.push_back(list.GetCode(i));
    }
    return codes;
}
std::vector<int32_t> Codes(std::initializer_list<const char*> texts)
{
    std::vector<int32_t> codes;
    for (const char* text : texts)
    {
        codes.push_back(ParseSpeechCode(text));
    }
    return codes;
}

// Bounds 10 and 20 compared with the planar distance: close, between and far each reachable.
TEST(SpeechTokensTest, DistanceTokenByPlanarDistance)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\unit", {});
    Squad* squad =
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\team"), unit, simtest::kPlayerA, 1, 0.0f, 0.0f);
    struct Case
    {
        float x;
        std::vector<int32_t> codes;
    };
    // Both bounds are inclusive on the near side: 10 is still close and 20 is not yet far. "ass"
    // stands last in each row as the general code behind the specific one.
    const Case cases[] = {
        {0.0f, Codes({"asc", "ass"})}, {10.0f, Codes({"asc", "ass"})},
        {10.5f, Codes({"ass"})},       {15.0f, Codes({"ass"})},
        {20.0f, Codes({"ass"})},       {20.5f, Codes({"asf", "ass"})},
    };
    for (const Case& c : cases)
    {
        Target target;
        // With the height of 7 counted, x = 10 would be about 12.2 away and no longer close.
        target.SetPosition({c.x, 7.0f, 0.0f});  // height does not count
        EXPECT_EQ(Codes(GetSpeechDistanceToken(target, squad, 10.0f, 20.0f)), c.codes) << c.x;
    }
    // Without a position to measure to, or without a squad to measure from, only the general "ass"
    // is left. The target at 1 would be close if there were a squad.
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(Codes(GetSpeechDistanceToken(direction, squad, 10.0f, 20.0f)), Codes({"ass"}));
    EXPECT_EQ(Codes(GetSpeechDistanceToken(Target(), squad, 10.0f, 20.0f)), Codes({"ass"}));
    Target near;
    near.SetPosition({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(Codes(GetSpeechDistanceToken(near, nullptr, 10.0f, 20.0f)), Codes({"ass"}));
}

// A squad at the origin heading +z; attackers around it.
TEST(SpeechTokensTest, DirectionTokenBySide)
{
    struct Case
    {
        float x;
        float z;
        const char* token;
    };
    // Front and back reach less than 45 degrees to either side of the heading: 9 across and 10
    // back is still "bck", while 10 and 10, exactly 45 degrees, already counts as a side. With +z
    // ahead, +x is right.
    const Case cases[] = {
        {0.0f, 10.0f, "fnt"},  {5.0f, 10.0f, "fnt"},   // about 27 degrees off
        {0.0f, -10.0f, "bck"}, {9.0f, -10.0f, "bck"},  // about 42 degrees off behind
        {10.0f, 0.0f, "rig"},  {-10.0f, 0.0f, "lef"},
        {10.0f, 10.0f, "rig"}, {0.0f, 0.0f, "fnt"},  // on top: taken as straight ahead
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Codes(GetSpeechDirectionToken({c.x, 0.0f, c.z}, {0.0f, 0.0f, 1.0f},
                                                {0.0f, 0.0f, 0.0f})),
                  Codes({c.token}))
            << c.x << "," << c.z;
    }
}

TEST(SpeechTokensTest, WinLossTokenByTickerValues)
{
    struct Case
    {
        int32_t mine;
        int32_t other;
        std::vector<int32_t> codes;
    };
    // The side with the lower value gets the winning codes. When that lower value is 30, the whole
    // quotient decides: 59 / 30 is 1 and slim, 60 / 30 is 2 and gives "win" or "los". Rows whose
    // lower value is 24 or less give "atw" or "atl" even where the quotient is 2 or more, and 0 is
    // among them.
    const Case cases[] = {
        {30, 36, Codes({"wsl"})},  {30, 39, Codes({"wsl"})}, {30, 45, Codes({"wsl"})},
        {20, 45, Codes({"atw"})},  // whole quotient 1: slim
        {0, 45, Codes({"atw"})},   {45, 30, Codes({"lsl"})}, {36, 30, Codes({"lsl"})},
        {45, 20, Codes({"atl"})},  {45, 0, Codes({"atl"})},  {30, 30, {}},
        {30, 59, Codes({"wsl"})},  {30, 60, Codes({"win"})}, {24, 100, Codes({"atw"})},
        {100, 10, Codes({"atl"})}, {59, 30, Codes({"lsl"})}, {60, 30, Codes({"los"})},
    };
    for (const Case& c : cases)
    {
        const SpeechCodeList list = GetSpeechWinLossToken(c.mine, c.other);
        std::vector<int32_t> codes;
        // Equal values give a list whose first code is -1. Codes would turn that into {-1}, so it
        // is skipped to match the empty expectation of the 30/30 row.
        if (list.GetFirst() != -1)
        {
            codes = Codes(list);
        }
        EXPECT_EQ(codes, c.codes) << c.mine << "/" << c.other;
    }
}

TEST(SpeechTokensTest, RelationTokenByAlliance)
{
    PlayerManager players;
    const uint32_t base = Player::Base_PlayerID;
    for (uint32_t i = 0; i < 3; ++i)
    {
        players.AddPlayer(std::make_unique<ModPlayer>(base + i));
    }
    ModAlliance alliance(players);
    // Players 0 and 1 share a team and player 2 stands alone on the other.
    alliance.SetPlayerTeam(players.GetPlayerAt(0), 0);
    alliance.SetPlayerTeam(players.GetPlayerAt(1), 0);
    alliance.SetPlayerTeam(players.GetPlayerAt(2), 1);
    const Player* a = players.GetPlayerAt(0);
    // A player is also on its own team, so identity has to be tested before the alliance, or this
    // would be "yes". No player at all is neutral, not an enemy.
    EXPECT_EQ(Codes(GetSpeechRelationToken(alliance, a, a)), Codes({"own"}));
    EXPECT_EQ(Codes(GetSpeechRelationToken(alliance, a, players.GetPlayerAt(1))), Codes({"yes"}));
    EXPECT_EQ(Codes(GetSpeechRelationToken(alliance, a, players.GetPlayerAt(2))), Codes({"nno"}));
    EXPECT_EQ(Codes(GetSpeechRelationToken(alliance, a, nullptr)), Codes({"neu"}));
}

TEST(SpeechTokensTest, ProgressAndGroupTokens)
{
    // Each quarter includes its upper end: 0.25 is still "025" and a value just above it is "050".
    // Everything above 0.75, including 1.0, is "099".
    const struct
    {
        float progress;
        const char* code;
    } cases[] = {{0.0f, "025"},  {0.25f, "025"}, {0.2500001f, "050"}, {0.5f, "050"},
                 {0.75f, "075"}, {0.76f, "099"}, {1.0f, "099"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Codes(GetSpeechProgressToken(c.progress)), Codes({c.code})) << c.progress;
    }
    EXPECT_EQ(Codes(GetSpeechGroupToken(nullptr, 1)), Codes({"snn"}));
    // Parsing folds letters to lower case, so codes compare equal however a script spells them.
    EXPECT_EQ(SpeechCodeText(ParseSpeechCode("Ab")), "ab");
    EXPECT_EQ(SpeechCodeText(-1), "");
}

// The campaign's progress: the value times 0.05 from the highest threshold down; no code
// below 0.
TEST(SpeechTokensTest, CampaignProgressToken)
{
    // Here a threshold belongs to the upper step, unlike in the progress token: 5 * 0.05 = 0.25 is
    // already "025", and 14.9 * 0.05 = 0.745 is still "050". There is no step above "075", so 25,
    // which scales to 1.25, stays there.
    const struct
    {
        float value;
        std::vector<int32_t> codes;
    } cases[] = {{0.0f, Codes({"000"})},  {4.9f, Codes({"000"})},
                 {5.0f, Codes({"025"})},  {10.0f, Codes({"050"})},
                 {14.9f, Codes({"050"})}, {15.0f, Codes({"075"})},
                 {25.0f, Codes({"075"})}, {-0.1f, {-1}}};  // -1: no code
    for (const auto& c : cases)
    {
        EXPECT_EQ(Codes(GetCampaignProgressSpeechToken(c.value)), c.codes) << c.value;
    }
}

// Levels of a squad and its target over a level table of 5 entries (4 steps); a small lead is
// "lhi" (never "llo"), a table of one level compares even, an empty table divides by the
// largest count; no squad is "ema".
TEST(SpeechTokensTest, LevelTokenByLevelGap)
{
    // The gap is divided by the number of steps, entries minus one. 3 / 4 = 0.75 is "mhi", while
    // 0.5 and 0.25 are "lhi". Behind, the bounds differ: -1 / 4 = -0.25 is already "mlo" and only
    // -1 / 8 is "llo". With no entries the divisor is huge, so a lead of 3 shrinks to almost
    // nothing but still counts as a lead.
    const struct
    {
        uint32_t own;
        uint32_t target;
        size_t entries;
        const char* code;
    } cases[] = {{3, 0, 5, "mhi"}, {2, 0, 5, "lhi"}, {1, 0, 5, "lhi"}, {2, 2, 5, "ema"},
                 {4, 1, 1, "ema"}, {1, 2, 9, "llo"}, {0, 1, 5, "mlo"}, {3, 0, 0, "lhi"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Codes(GetSpeechLevelToken(c.own, c.target, c.entries)), Codes({c.code}))
            << c.own << " vs " << c.target << " over " << c.entries;
    }
    EXPECT_EQ(Codes(GetSpeechLevelToken(nullptr, Target())), Codes({"ema"}));
}
}  // namespace
