// The AI tuning blueprint: every table read with its ranges and defaults, blueprint entries
// keyed by id with the first entry winning, bad entries reported and skipped, default records
// for blueprints not listed, and the per-difficulty income bonus.
#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/scopedfamilies.h"
#include "support/contentcapture.h"

namespace
{
// The order of the names gives the ids used as indexes below: tp_open is 0 and tp_heavy is 1,
// infantry is 0 and vehicle is 1.
const char* const kFamilies =
    "attrib 1\n"
    "type_cover = { \"tp_open\", \"tp_heavy\" }\n"
    "type_armour = { \"infantry\", \"vehicle\" }\n";

const PropertyBagGroup& Group(const char* name)
{
    const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
    EXPECT_NE(group, nullptr) << name;
    return *group;
}

TEST(AITuningInfo, ReadsEveryTableAndKeysEntriesByBlueprint)
{
    // Loaded before the blueprints, whose tables use the armour and cover names as keys. Being
    // declared first, it is also destroyed last, after the folder.
    const simtest::ScopedFamilies families("AITuningFamilies", kFamilies);
    ASSERT_TRUE(families.IsLoaded());
    testsupport::BlueprintFolder folder;
    folder.Write("SBPs/line.attr", "squad_loadout_ext = { unit_list = {} }");
    folder.Write("SBPs/guard.attr", "squad_loadout_ext = { unit_list = {} }");
    folder.Write("SBPs/scouts.attr", "squad_loadout_ext = { unit_list = {} }");
    folder.Write("Ability/toss.attr", "ability_bag = {}");
    // Several values lie outside their ranges on purpose, one squad does not exist and one is
    // listed twice, so a single load covers the clamping and both kinds of bad entry.
    folder.Write("ai_tuning/ai.attr", R"(ai_tuning_bag = {
    squad_class_ratings = {
        { squad = "sbps\line", class_rating = { infantry = 2, vehicle = 200000 },
          anti_class_rating = { vehicle = 0.5 },
          combat_attributes = { regen_rate = 3, melee = true, suppression_immune = true } },
        { squad = "sbps\missing" },
        { squad = "sbps\line", class_rating = { infantry = 9 } },
    },
    ability_tactic_infos = {
        { ability = "ability\toss",
          tactic_info = { priority = 4, tactic_filter = "in_combat",
                          tactic_class_types = { tactic_Moving = true, tactic_Combat = true,
                                                 tactic_OnTask = false } } },
    },
    squad_tactics_infos = {
        { squad = "sbps\guard", capture_priority = 0, attack_priority = 7,
          tactic_info_help = { priority = 2, squad_target_filter = "enemy" } },
    },
    combat = { battle_radius = 500, max_attack_targets = 5000 },
    importance = { hq_importance = 5 },
    cover = { hold_preferred_cover_type = "TP_HEAVY", hold_rating_bonus = 0.1,
              cover_rating_bonus = { tp_heavy = 30 } },
    player = { resource_bonus = { easy = 0.5, hard = 1.5, hardest = 40 } },
})");
    // Set up before the load, because the messages counted below are written while the tables are
    // read.
    testsupport::ContentCapture content;
    folder.Load();  // the folder holds no tuning file; the groups are there all the same
    const AITuningInfo* tuning = GetAITuningInfo();
    ASSERT_NE(tuning, nullptr);

    // Squad ratings: per armour type name, clamped; the first entry for a squad wins, the
    // second and the unknown squad are reported by slot and by name.
    const AITuningInfo::SquadRating& line = tuning->GetSquadClassRatings(Group("sbps\\line"));
    EXPECT_TRUE(line.valid);
    EXPECT_EQ(line.classRating[0], 2.0f);
    // The file says 200000, and the upper limit brings it down to 100000.
    EXPECT_EQ(line.classRating[1], 100000.0f);
    EXPECT_EQ(line.antiClassRating[1], 0.5f);
    EXPECT_EQ(line.regenRate, 3.0f);
    EXPECT_TRUE(line.melee);
    EXPECT_TRUE(line.suppressionImmune);
    EXPECT_FALSE(line.suppresses);
    // Three entries were written; the unknown squad and the repeated one add nothing. The 9 in the
    // repeated entry is dropped as well, which is why the infantry rating above is still 2.
    EXPECT_EQ(tuning->squadClassRatings.size(), 1u);
    // Slots count from 0, so the second entry is slot 1.
    EXPECT_EQ(content.Count("Squad in squad_class_rating table (sbps\\missing) has invalid "
                            "PropertyBagGroup at slot: <1>!"),
              1u);
    EXPECT_EQ(content.Count("Squad in squad_class_rating table has duplicate or invalid "
                            "PropertyBagGroup: (sbps\\line)!"),
              1u);
    // A squad that is not listed still gets a record; callers tell it from a real one by the valid
    // flag.
    EXPECT_FALSE(tuning->GetSquadClassRatings(Group("sbps\\guard")).valid);

    // Tactic records, with their classes in class order, and defaults for squads not listed.
    const AITuningInfo::TacticInfo& toss =
        tuning->GetAbilityTacticInfo(Group("ability\\toss")).tacticInfo;
    EXPECT_EQ(toss.priority, 4.0f);
    EXPECT_EQ(toss.tacticFilter, "in_combat");
    // The file names Moving before Combat, but the result follows the order of the classes.
    // tactic_OnTask is set to false and is therefore left out.
    EXPECT_EQ(toss.tacticClasses,
              (std::vector<int32_t>{AITuningInfo::tactic_Combat, AITuningInfo::tactic_Moving}));
    const AITuningInfo::SquadTacticsInfo& guard = tuning->GetSquadTacticsInfo(Group("sbps\\guard"));
    // A written 0 is a real value and must not be taken for "not set", which would give the
    // default of 1 as for defendPriority below.
    EXPECT_EQ(guard.capturePriority, 0.0f);
    EXPECT_EQ(guard.attackPriority, 7.0f);
    EXPECT_EQ(guard.defendPriority, 1.0f);
    EXPECT_EQ(guard.help.priority, 2.0f);
    EXPECT_EQ(guard.help.squadTargetFilter, "enemy");
    // A tactic that the entry does not mention has priority -1, which keeps it apart from one
    // given a priority of 0 or more.
    EXPECT_EQ(guard.hold.priority, -1.0f);
    const AITuningInfo::SquadTacticsInfo& scouts =
        tuning->GetSquadTacticsInfo(Group("sbps\\scouts"));
    EXPECT_EQ(scouts.capturePriority, 1.0f);
    EXPECT_EQ(scouts.mobilityPriority, 1.0f);
    EXPECT_EQ(scouts.vehicle.priority, -1.0f);

    // Match-wide numbers, clamped to their ranges or at their defaults.
    EXPECT_EQ(tuning->battleRadius, 200.0f);
    EXPECT_EQ(tuning->maxAttackTargets, 1000);
    EXPECT_EQ(tuning->maxDefendTargets, 3);
    // Only the HQ importance is given in the file; the others show that the defaults are not all
    // alike, 0 for MPT_None and 1 for MPT_PowerPoint.
    EXPECT_EQ(tuning->importance[AITuningInfo::MPT_None], 0.0f);
    EXPECT_EQ(tuning->importance[AITuningInfo::MPT_HQ], 5.0f);
    EXPECT_EQ(tuning->importance[AITuningInfo::MPT_PowerPoint], 1.0f);
    // The file writes TP_HEAVY in capitals and the family has it in lower case; the name still
    // resolves to id 1.
    EXPECT_EQ(tuning->holdPreferredCoverType, 1);
    // Limits work from below too: the 0.1 in the file is raised to 0.7.
    EXPECT_EQ(tuning->holdRatingBonus, 0.7f);
    // One value per cover type in id order. tp_open is not given and gets 1, and the 30 for
    // tp_heavy is cut to 20.
    EXPECT_EQ(tuning->coverRatingBonus, (std::vector<float>{1.0f, 20.0f}));

    // The income bonus scales requisition, power and grakka; the popcap multiplier is 0.
    struct Case
    {
        int32_t difficulty;
        float bonus;
    };
    // Standard is missing from the file and gets 1, and the 40 for hardest is cut to 20. The value
    // 4 is none of the named difficulties and yields 0, not the neutral 1.
    for (const Case& c :
         {Case{AITuningInfo::AD_Easy, 0.5f}, Case{AITuningInfo::AD_Standard, 1.0f},
          Case{AITuningInfo::AD_Hard, 1.5f}, Case{AITuningInfo::AD_Hardest, 20.0f}, Case{4, 0.0f}})
    {
        EXPECT_EQ(tuning->GetResourceBonus(c.difficulty),
                  (ResourceAmount{c.bonus, c.bonus, 0.0f, c.bonus}))
            << c.difficulty;
    }
}

TEST(AITuningInfo, ATacticFunctionNameLongerThanItsFieldIsCutWithAMessage)
{
    // The two names sit on either side of the limit: 63 characters must pass untouched, and 67
    // must lose the last four. The different ending "cdef" makes a cut in the wrong place visible.
    const std::string longest(63, 'a');
    const std::string tooLong = std::string(63, 'b') + "cdef";
    testsupport::BlueprintFolder folder;
    folder.Write("Ability/toss.attr", "ability_bag = {}");
    folder.Write("ai_tuning/ai.attr",
                 "ai_tuning_bag = { ability_tactic_infos = { { ability = "
                 "\"ability\\toss\", tactic_info = { priority = 1, "
                 "tactic_filter = \"" +
                     longest + "\", position_target_filter = \"" + tooLong + "\" } } } }");
    testsupport::ContentCapture content;
    folder.Load();
    ASSERT_NE(GetAITuningInfo(), nullptr);
    const AITuningInfo::TacticInfo& toss =
        GetAITuningInfo()->GetAbilityTacticInfo(Group("ability\\toss")).tacticInfo;
    EXPECT_EQ(toss.tacticFilter, longest) << "63 characters fit";
    EXPECT_EQ(toss.positionTargetFilter, std::string(63, 'b'));
    // The message carries the whole name as written, not the shortened one, so the entry can be
    // found in the file.
    EXPECT_EQ(content.Count("Tactic function name in position_target_filter is longer than 63 "
                            "characters and was cut: " +
                            tooLong),
              1u);
    // A name of exactly the greatest length is not cut and must not be reported.
    EXPECT_EQ(content.Count("Tactic function name in tactic_filter"), 0u);
}

TEST(AITuningInfo, EmptyTablesAreNotedAndAModWithoutTuningHasNone)
{
    {
        // This folder and its capture live only in the inner block, so both are gone before the
        // second folder is loaded and the final null is checked.
        testsupport::BlueprintFolder folder;
        folder.Write("ai_tuning/ai.attr", "ai_tuning_bag = {}");
        testsupport::ContentCapture content;
        folder.Load();
        ASSERT_NE(GetAITuningInfo(), nullptr);
        for (const char* source : {"tuning/ai/squad_class_rating", "tuning/ai/ability_tactic_infos",
                                   "tuning/ai/squad_tactics_infos"})
        {
            // Each of the three tables is noted under its own name, exactly once.
            EXPECT_EQ(content.Count(std::string(source) + ": Tuning table is empty."), 1u)
                << source;
        }
        // Without a player table the bonus is neutral: 1 for each scaled resource, even on a
        // harder difficulty.
        EXPECT_EQ(GetAITuningInfo()->GetResourceBonus(AITuningInfo::AD_Hard),
                  (ResourceAmount{1.0f, 1.0f, 0.0f, 1.0f}));
    }

    testsupport::BlueprintFolder bare;
    bare.Write("SBPs/line.attr", "squad_loadout_ext = { unit_list = {} }");
    bare.Load();
    // A mod with no tuning file yields null, while an empty bag yields an object full of defaults,
    // so callers have to check the pointer before using it.
    EXPECT_EQ(GetAITuningInfo(), nullptr);
}
}  // namespace
