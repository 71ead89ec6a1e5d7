// The game mod's set-up: race and win-condition lookups, option choices, participants, and
// the team-colour manager's chapter and badge checks.
#include <gtest/gtest.h>

#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"

namespace
{
ModSetup MakeMod()
{
    ModSetup mod;
    mod.AddRace(RaceBlueprint{3, "Ordovars", "", {"warlord"}});
    mod.AddRace(RaceBlueprint{7, "vesk", "Veskari", {}});
    for (uint32_t id = 1; id <= 8; ++id)
    {
        mod.AddOption(ModOption{id, 2});  // the eighth has no option slot
    }
    mod.AddWinCondition(ModWinCondition{5, "annihilate", u"Annihilation"});
    mod.AddWinCondition(ModWinCondition{9, "", u""});
    return mod;
}

TEST(ModSetup, RaceLookups)
{
    const ModSetup mod = MakeMod();
    EXPECT_EQ(mod.GetRaceIDByName("ordovars"), 3);
    EXPECT_EQ(mod.GetRaceIDByName("VESKARI"), 7);
    EXPECT_EQ(mod.GetRaceIDByName("chaos"), ModSetup::kUnknownRace);
    EXPECT_EQ(mod.GetRaceIDAt(0), 3);
    EXPECT_EQ(mod.GetRaceIDAt(2), ModSetup::kUnknownRace);
    EXPECT_EQ(mod.GetRaceIndex(7), 1);
    EXPECT_EQ(mod.GetRaceIndex(8), -1);
    EXPECT_EQ(mod.GetRaceName(7), "vesk");
    EXPECT_EQ(mod.GetRaceName(8), "Unknown_Race");
    ASSERT_NE(mod.GetRaceBlueprint(3), nullptr);
    EXPECT_EQ(mod.GetRaceBlueprint(3)->heroes.size(), 1u);
}

TEST(ModSetup, OptionsAndWinConditions)
{
    ModSetup mod = MakeMod();
    EXPECT_TRUE(mod.IsOptionValid(7, 1));
    EXPECT_FALSE(mod.IsOptionValid(7, 2));
    EXPECT_FALSE(mod.IsOptionValid(8, 0));
    mod.SetOptionChoice(2, 1);
    mod.SetOptionChoice(3, 2);  // not a choice
    mod.SetOptionChoice(8, 1);  // no option slot
    EXPECT_EQ(mod.GetRecord().optionChoices[1], 1u);
    EXPECT_EQ(mod.GetRecord().optionChoices[2], 0u);

    EXPECT_EQ(mod.FindWinConditionById(5), 0);
    EXPECT_EQ(mod.FindWinConditionById(6), -1);
    EXPECT_EQ(mod.GetWinConditionName(1), "");
    EXPECT_EQ(mod.GetWinConditionName(2), "");
    EXPECT_EQ(mod.GetWinConditionId(0), 5u);
    EXPECT_EQ(mod.GetWinConditionId(-1), 0u);
    std::u16string name = u"stale";
    mod.GetWinConditionDisplayName(name, 3);
    EXPECT_EQ(name, u"");
    mod.GetWinConditionDisplayName(name, 0);
    EXPECT_EQ(name, u"Annihilation");
}

TEST(ModSetup, ParticipantsStartAsHumansOfTheDefaultRace)
{
    ModSetup mod = MakeMod();
    mod.SetParticipantCount(2);
    mod.SetParticipantComputer(1);
    mod.SetParticipantRace(1, "Veskari");
    mod.SetParticipantName(5, u"nobody");  // no such participant
    ASSERT_EQ(mod.GetRecord().participants.size(), 2u);
    EXPECT_TRUE(mod.GetRecord().participants[0].human);
    EXPECT_EQ(mod.GetRecord().participants[0].raceId, 3);
    EXPECT_EQ(mod.GetRecord().participants[0].hero, 0);
    EXPECT_FALSE(mod.GetRecord().participants[1].human);
    EXPECT_EQ(mod.GetRecord().participants[1].raceId, 7);
    EXPECT_TRUE(mod.Reset());
    EXPECT_TRUE(mod.GetRecord().participants.empty());
}

TEST(TeamColourManager, ChapterChecksAndKnownBadges)
{
    TeamColourManager::Create();
    TeamColourManager& colours = *TeamColourManager::Instance();
    colours.AddChapter(u"Stock", TeamColourManager::kChapterBuiltIn, true);
    colours.AddChapter(u"Mine", TeamColourManager::kChapterUser, false);
    colours.AddChapter(u"Shared", TeamColourManager::kChapterUserShared, true);
    EXPECT_FALSE(colours.IsCustomChapter(u"Stock"));
    EXPECT_TRUE(colours.IsCustomChapter(u"Mine"));
    EXPECT_TRUE(colours.IsCustomChapter(u"Shared"));
    EXPECT_FALSE(colours.IsCustomChapter(u"Unheard"));
    EXPECT_FALSE(colours.IsChapterUsable(u"Mine"));
    EXPECT_TRUE(colours.IsChapterUsable(u"Shared"));

    colours.AddBadge("data:art\\badges\\units\\skull");
    EXPECT_TRUE(colours.IsKnownBadge("DATA:art\\badges\\units\\SKULL"));
    EXPECT_FALSE(colours.IsKnownBadge("data:art\\badges\\units\\skull\\..\\..\\x"));
    TeamColourManager::Destroy();
}
}  // namespace
