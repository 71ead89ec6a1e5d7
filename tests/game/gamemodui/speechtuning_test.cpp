// The speech tuning: key defaults and clamps, the category search of the default records,
// character records over every event of a code, the verbosity swaps, battle chatter, the
// character maps and code lists, and a file with faults that still loads what is valid.

#include "game/gamemodui/speechtuning.h"

#include <gtest/gtest.h>

#include "speechtesting.h"

namespace
{
// The position in this list is the race index used by the character maps: vendrake is 0, ordovar
// 1.
const std::vector<std::string> kRaces = {"vendrake", "ordovar"};

int32_t Code(const char* text)
{
    return ParseSpeechCode(text);
}

TEST(SpeechTuningTest, ConstructionValuesAndNoFile)
{
    SpeechTuning tuning(kRaces);
    speechtest::TraceLines trace;
    // A failed load returns false and leaves the construction values standing. They are not the
    // defaults of missing keys: the ducking percentage is 0.3 here but 0.5 once a script has
    // loaded without a usable value, and the close distance 100 against 10.
    EXPECT_FALSE(tuning.Load("/nonexistent/speechtuning_mp.lua"));
    EXPECT_FALSE(tuning.IsLoaded());
    EXPECT_EQ(trace.Count("Failed to find Speech Tuning file"), 1u);
    EXPECT_FLOAT_EQ(tuning.GetValues().veskDuckingPercentage, 0.3f);
    EXPECT_EQ(tuning.GetValues().inCombatTenths, 10);
    EXPECT_FLOAT_EQ(tuning.GetValues().targetDistanceClose, 100.0f);
    EXPECT_EQ(tuning.GetDefaultRecord(48).priority, 1u);
    // The default records start with priority 1, but the character records are still at 0, because
    // the defaults are handed to the characters only during a load.
    EXPECT_EQ(tuning.GetRecord(0, 48).priority, 0u);
    EXPECT_STREQ(tuning.GetDefaultRecord(50).eventName, "game_over");
    EXPECT_EQ(tuning.GetCharacterMaps().size(), 2u);
    EXPECT_STREQ(SpeechTuning::GetFileForGameType(2), "sound:speechtuning_campaign.lua");
    EXPECT_STREQ(SpeechTuning::GetFileForGameType(64), "sound:speechtuning_bastion.lua");
    EXPECT_STREQ(SpeechTuning::GetFileForGameType(1), "sound:speechtuning_mp.lua");
}

TEST(SpeechTuningTest, ScalarDefaultsAndClamps)
{
    SpeechTuning tuning(kRaces);
    // Seconds become whole tenths, cut off: 0.25 gives 2. Radii in the wrong order are exchanged,
    // 99.7 speakers are limited to 64 and a negative lifetime becomes 0.
    ASSERT_TRUE(
        tuning.LoadText("speech_in_combat_time = 0.25\n"
                        "speech_combatzone_min_radius = 100\n"
                        "speech_combatzone_max_radius = 20\n"
                        "speech_max_battle_chatter_speakers = 99.7\n"
                        "speech_queue_entry_lifetime = -3\n"
                        "vesk_speech_volume_ducking_percentage = 'loud'\n",
                        "tuning"));
    const SpeechTuning::Values& v = tuning.GetValues();
    EXPECT_EQ(v.inCombatTenths, 2);
    EXPECT_FLOAT_EQ(v.combatZoneMinRadius, 20.0f);
    EXPECT_FLOAT_EQ(v.combatZoneMaxRadius, 100.0f);
    EXPECT_EQ(v.maxBattleChatterSpeakers, 64);
    EXPECT_FLOAT_EQ(v.queueEntryLifetime, 0.0f);
    EXPECT_FLOAT_EQ(v.veskDuckingPercentage, 0.5f);  // wrong type: the key default
    EXPECT_EQ(v.speechPath, "STREAMED_SPEECH\\mp");
    // Keys absent from the text are not left at their construction value of 100 but take the key
    // default.
    EXPECT_FLOAT_EQ(v.targetDistanceClose, 10.0f);
    EXPECT_EQ(tuning.GetDefaultRecord(0).priority, 1000u);
    EXPECT_EQ(tuning.GetDefaultRecord(15).priority, 100u);
    EXPECT_EQ(tuning.GetDefaultRecord(40).priority, 1u);  // chatter keeps construction's 1
    EXPECT_EQ(tuning.GetDefaultRecord(60).priority, 1u);
}

TEST(SpeechTuningTest, DefaultRecordsSearchFromTheirCategory)
{
    SpeechTuning tuning(kRaces);
    // The category sets where the search for the code begins, and the first match ends it. 'IE'
    // therefore finds 'cap' at event 48 and 'oc', in either case, finds it at event 5; event 67
    // keeps its values.
    ASSERT_TRUE(tuning.LoadText(
        "event_tuning_default = {\n"
        "  { category = 'IE', { evt = 'cap', min_freq = 7 } },\n"
        "  { category = 'oc', { evt = 'cap', min_freq = 9, priority = -1 } },\n"
        "  { category = 'EV', { evt = 'uar', ack_verb = 10, low_verb = 4.5, med_verb = 5 } },\n"
        "}\n",
        "tuning"));
    EXPECT_FLOAT_EQ(tuning.GetDefaultRecord(48).minFreq, 7.0f);
    EXPECT_EQ(tuning.GetDefaultRecord(48).priority, 0u);  // no priority given: 0
    EXPECT_FLOAT_EQ(tuning.GetDefaultRecord(67).minFreq, 0.0f);
    EXPECT_EQ(tuning.GetDefaultRecord(67).priority, 1u);
    EXPECT_FLOAT_EQ(tuning.GetDefaultRecord(5).minFreq, 9.0f);
    // The priority is unsigned, so -1 wraps to the largest value, which is the least urgent.
    EXPECT_EQ(tuning.GetDefaultRecord(5).priority, 4294967295u);
    const SpeechEventRecord& swapped = tuning.GetDefaultRecord(26);
    // The three limits are put in ascending order: 10, 4.5, 5 becomes 4.5, 10, 5 and then 4.5, 5,
    // 10.
    EXPECT_FLOAT_EQ(swapped.ackVerb, 4.5f);
    EXPECT_FLOAT_EQ(swapped.lowVerb, 5.0f);
    EXPECT_FLOAT_EQ(swapped.medVerb, 10.0f);
    // The defaults reach every character.
    EXPECT_FLOAT_EQ(tuning.GetRecord(3, 48).minFreq, 7.0f);
    // Handing down the defaults must not overwrite whose record it is; each character keeps its
    // own code.
    EXPECT_EQ(tuning.GetRecord(3, 48).characterCode.GetFirst(), Code("scv"));
}

TEST(SpeechTuningTest, BattleChatterDefaultsBeginAtTheLastUnitEvent)
{
    SpeechTuning tuning(kRaces);
    // Captures only lines with this text, so Count() without an argument gives the total of
    // content warnings.
    speechtest::TraceLines content("SPEECHTUNING");
    ASSERT_TRUE(
        tuning.LoadText("event_tuning_default = {\n"
                        "  { category = 'BC', { evt = 'aba', min_freq = 4 } },\n"
                        "  { category = 'bc', { evt = 'cat', min_freq = 6 } },\n"
                        "  { category = 'IE', { evt = 'aba', min_freq = 8 } },\n"
                        "}\n",
                        "tuning"));
    EXPECT_FLOAT_EQ(tuning.GetDefaultRecord(36).minFreq, 4.0f);
    EXPECT_FLOAT_EQ(tuning.GetDefaultRecord(37).minFreq, 6.0f);
    // The first two rows find events 36 and 37. The 'IE' search starts at 48 and does not wrap
    // round, so it misses 'aba', which lies before it.
    EXPECT_EQ(content.Count("Error finding default event code for aba"), 1u);  // not after 48
    EXPECT_EQ(content.Count(), 1u);
}

TEST(SpeechTuningTest, CharacterRecordsCoverEveryEventOfTheirCode)
{
    SpeechTuning tuning(kRaces);
    // The default row changes only the first 'uar' of its category, but a character row applies to
    // every event with that code. The unknown character 'zzz' is passed over without failing the
    // load.
    ASSERT_TRUE(
        tuning.LoadText("event_tuning_default = { { category = 'EV', { evt = 'uar', min_freq = 3, "
                        "low_verb = 1 } } }\n"
                        "event_tuning = { characters = {\n"
                        "  { character = 'sgt', { evt = 'uar', min_freq = 12 } },\n"
                        "  { character = 'zzz', { evt = 'uar', min_freq = 99 } },\n"
                        "} }\n",
                        "tuning"));
    for (int32_t event : {26, 27, 28, 54, 68})
    {
        EXPECT_FLOAT_EQ(tuning.GetRecord(0, event).minFreq, 12.0f) << event;
        // A character's own record starts from the built-in record values, not from the default
        // row: low_verb is 4.5 here although that row says 1.
        EXPECT_FLOAT_EQ(tuning.GetRecord(0, event).lowVerb, 4.5f) << event;  // record default
    }
    // A character without a row of its own does inherit the default row.
    EXPECT_FLOAT_EQ(tuning.GetRecord(1, 26).minFreq, 3.0f);
    EXPECT_FLOAT_EQ(tuning.GetRecord(0, 11).minFreq, 0.0f);
}

TEST(SpeechTuningTest, FaultsAreWarnedAndTheRestLoads)
{
    SpeechTuning tuning(kRaces);
    speechtest::TraceLines trace;
    // A single script holds a fault for each table next to valid rows, to show that a bad row
    // costs only itself and LoadText still succeeds.
    ASSERT_TRUE(tuning.LoadText(
        "event_tuning_default = { { category = 'OC', { evt = 'xyz' }, { min_freq = 3 } } }\n"
        "event_tuning = { characters = { { character = 'sgt', { evt = 'qqq' } } } }\n"
        "battle_chatter_tuning = {\n"
        "  { evt = BCT_Attacking, min_freq = { low = 1, high = 2 }, chance = 3 },\n"
        "  { evt = 14 }, { evt = -1 }, { chance = 1 },\n"
        "}\n"
        "characters = { vendrake = { { 'sgt', { CAT_OC, CAT_EV } }, { 'Ri', { CAT_BC } }, {} },\n"
        "               elves = { { 'elf', { CAT_ALL } } } }\n"
        "VP_Ticker_Status = { { value = 100, code = 'T01' }, { value = 0, code = 'x' },\n"
        "                     { value = 50, code = 't02' } }\n"
        "Killing_Streak = { { value = 3, code = 'ks3' }, { code = 'none' } }\n",
        "tuning"));
    EXPECT_EQ(trace.Count("SPEECHTUNING: Error finding default event code for xyz"), 1u);
    EXPECT_EQ(trace.Count("SPEECHTUNING: Error finding default evt for"), 1u);
    EXPECT_EQ(trace.Count("SPEECHTUNING: Error finding event code for qqq"), 1u);
    EXPECT_EQ(trace.Count("outside 0..13"), 2u);
    // Matching is by part of the line, so the 'qqq' warning checked above is counted here again.
    EXPECT_EQ(trace.Count("SPEECHTUNING: Error finding event code for"), 2u);  // qqq, no evt
    EXPECT_EQ(trace.Count("Could not find char code from table"), 1u);
    // The two known races take indexes 0 and 1; an unknown name ends up at 2, the number of races,
    // and its map is discarded.
    EXPECT_EQ(trace.Count("Error finding char map for race idx 2"), 1u);

    const BattleChatterRecord& attack = tuning.GetBattleChatter(BCT_Attacking);
    EXPECT_FLOAT_EQ(attack.lowFreq, 1.0f);
    EXPECT_FLOAT_EQ(attack.highFreq, 2.0f);
    // The script asks for 3; a chance is limited to 1. Events without a row, such as BCT_LeapFrog,
    // stay at 0.
    EXPECT_FLOAT_EQ(attack.chance, 1.0f);
    EXPECT_FLOAT_EQ(tuning.GetBattleChatter(BCT_LeapFrog).chance, 0.0f);

    const SpeechCharacterMap& map = tuning.GetCharacterMaps()[0];
    // The empty third row adds no character. Masks listed in a row are combined with OR, and 'Ri'
    // is stored under its lower-case code.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(Code("sgt")).front().mask, CAT_OC | CAT_EV);
    EXPECT_EQ(map.at(Code("ri")).front().mask, CAT_BC);
    EXPECT_TRUE(tuning.GetCharacterMaps()[1].empty());

    // The row with value 0 is dropped, as is the streak row below that gives no value. The others
    // keep the order of the script.
    ASSERT_EQ(tuning.GetTickerStatus().size(), 2u);
    EXPECT_EQ(tuning.GetTickerStatus()[0].value, 100);
    EXPECT_EQ(tuning.GetTickerStatus()[0].code.GetFirst(), Code("t01"));
    ASSERT_EQ(tuning.GetKillingStreak().size(), 1u);
    EXPECT_EQ(tuning.GetKillingStreak()[0].value, 3);
}

TEST(SpeechTuningTest, BrokenScriptLeavesConstructionValues)
{
    SpeechTuning tuning(kRaces);
    speechtest::TraceLines trace;
    // The assignment has no right-hand side, so the script fails to compile and none of it runs.
    EXPECT_FALSE(tuning.LoadText("speech_path = ", "broken"));
    EXPECT_FALSE(tuning.IsLoaded());
    EXPECT_EQ(trace.Count("Error loading SpeechTuning script"), 1u);
    EXPECT_EQ(tuning.GetValues().inCombatTenths, 10);
}

TEST(SpeechTuningTest, SampleTuningLoadsWithoutWarnings)
{
    SpeechTuning tuning(kRaces);
    speechtest::TraceLines content("SPEECHTUNING");
    // The macro has to be a string literal, as it is joined with the file name at compile time.
    ASSERT_TRUE(tuning.Load(AFL2_SAMPLE_DATA "/speechtuning_mp.lua"));
    // The message after << is evaluated only when the check fails, and then there is at least one
    // line for front() to return.
    EXPECT_EQ(content.Count(), 0u) << content.Lines().front();
    EXPECT_EQ(tuning.GetDefaultRecord(11).priority, 1000u);
    EXPECT_FLOAT_EQ(tuning.GetRecord(0, 11).minFreq, 1.0f);  // "sgt"'s own record
    EXPECT_EQ(tuning.GetCharacterMaps()[0].size(), 3u);
    EXPECT_EQ(tuning.GetKillingStreak().size(), 2u);
}

TEST(SpeechTuningTest, CharacterIndexes)
{
    SpeechTuning tuning(kRaces);
    speechtest::TraceLines trace;
    EXPECT_EQ(tuning.GetCharacterIndex(Code("ann")), kSpeechCharacterAnnouncer);
    EXPECT_EQ(tuning.GetCharacterIndex(Code("bld")), kSpeechCharacterBuilding);
    // An unknown code gives the count instead of a character's index, so a caller must compare
    // against it before indexing. The same goes for -1, and both are traced.
    EXPECT_EQ(tuning.GetCharacterIndex(Code("zzz")), kSpeechCharacterCount);
    EXPECT_EQ(tuning.GetCharacterIndex(-1), kSpeechCharacterCount);
    EXPECT_EQ(trace.Count("Missing character for code zzz in SpeechCharacters enum"), 1u);
    EXPECT_EQ(trace.Count("Missing character for code  in"), 1u);
}
}  // namespace
