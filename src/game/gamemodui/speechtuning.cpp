/*
 * Turns a speech tuning script into tables that can be looked up by character, event and chatter
 * type. Load and LoadText run the script in a Velloc state that lives just for the call, then hand
 * it to LoadState, which copies the results into the members. The order inside LoadState matters:
 * scalars supply the category priorities, the default event records build on those, and the
 * character records start as copies of the defaults before their own entries overwrite them. The
 * tables are sized in the constructor, so lookups work before a load and give the constructor's
 * values. An unknown character falls back to the default records.
 */
#include "game/gamemodui/speechtuning.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemodui/speechlookups.h"
#include "game/gamemodui/speechtokens.h"

namespace
{
// The shared tuning object, null until SetInstance is called. The pointer is not owned: nothing
// here deletes the object, so whoever sets it must clear it before destroying the object.
std::atomic<SpeechTuning*> g_instance{nullptr};

// Longest category, event or character name taken from the script, in bytes; ReadText cuts off the
// rest.
constexpr size_t kMaxCodeText = 31;

// A script global and the number it stands for.
struct Constant
{
    const char* name;
    int32_t value;
};
// Names the script can use in place of raw numbers. They are set as globals before the script runs
// and take their values from the same enumerators the code indexes and masks with, so a new
// enumerator must be added here before a script can name it.
constexpr Constant kConstants[] = {
    {"BCT_UnderFire", BCT_UnderFire},
    {"BCT_Attacking", BCT_Attacking},
    {"BCT_Plan", BCT_Plan},
    {"BCT_Idle", BCT_Idle},
    {"BCT_Casualty", BCT_Casualty},
    {"BCT_FlankKilled", BCT_FlankKilled},
    {"BCT_LOSMove", BCT_LOSMove},
    {"BCT_EAC", BCT_EAC},
    {"BCT_VehiclePush", BCT_VehiclePush},
    {"BCT_InfantryPushed", BCT_InfantryPushed},
    {"BCT_Retreat", BCT_Retreat},
    {"BCT_Ability", BCT_Ability},
    {"BCT_Expression", BCT_Expression},
    {"BCT_LeapFrog", BCT_LeapFrog},
    {"CAT_NONE", CAT_NONE},
    {"CAT_OC", CAT_OC},
    {"CAT_EV", CAT_EV},
    {"CAT_BC", CAT_BC},
    {"CAT_IE", CAT_IE},
    {"CAT_ALL", CAT_ALL},
};

// Wraps a single code as a list, the form in which records hold their event and character codes.
SpeechCodeList OneCode(int32_t code)
{
    SpeechCodeList list;
    list.SetFirst(code);
    return list;
}

// A number key of the current table, clamped (a non-number keeps the default); whole numbers
// are truncated toward zero before the clamp.
float ReadClamped(Velloc& state, const char* key, float fallback, float low, float high)
{
    double value = fallback;
    // NaN needs its own test because std::clamp lets it through: every comparison with it is
    // false. Infinities do not, as they end at one of the bounds.
    if (!state.GetNumber(key, value) || std::isnan(value))
    {
        value = fallback;
    }
    return static_cast<float>(
        std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

// Reads a whole number with the same fallback rule as ReadClamped. With bounds 0 and 64, a script
// value of 5.9 gives 5, -3 gives 0 and 1000 gives 64.
int32_t ReadWhole(Velloc& state, const char* key, int32_t fallback, int32_t low, int32_t high)
{
    double value = fallback;
    if (!state.GetNumber(key, value) || std::isnan(value))
    {
        value = fallback;
    }
    // The clamp is done in double, before the conversion, since converting a double outside the
    // int32 range is undefined.
    value = std::clamp(std::trunc(value), static_cast<double>(low), static_cast<double>(high));
    return static_cast<int32_t>(value);
}

// Reads a string key and cuts it to maxLength bytes. A value of another type, a number included,
// is refused before `out` is touched, so a caller can put a default in `out` beforehand, as
// ReadScalars does with the speech path.
bool ReadText(Velloc& state, const char* key, size_t maxLength, std::string& out)
{
    if (state.GetType(key) != LUA_TSTRING || !state.GetString(key, out))
    {
        return false;
    }
    if (out.size() > maxLength)
    {
        out.resize(maxLength);
    }
    return true;
}

void Warn(const char* text)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format directive.
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, SpeechTuning::kSource, "%s",
                          text);
}

// The string value of the entry with the number key `index` of the current table.
bool ReadIndexedText(Velloc& state, int index, std::string& out)
{
    lua_State* L = state.GetState();
    lua_rawgeti(L, state.GetCurrentTableIndex(), index);
    // The type is tested before lua_tostring, which would also accept a number and turn the stack
    // value into a string.
    const bool isText = lua_type(L, -1) == LUA_TSTRING;
    if (isText)
    {
        // Copied before the pop, because the pointer belongs to Lua and may go stale once the
        // value leaves the stack.
        out = lua_tostring(L, -1);
    }
    lua_pop(L, 1);
    return isText;
}
}  // namespace

// Cuts the text to maxLength characters before parsing, so a longer code counts as its leading
// part: with a limit of 7, "abcdefghij" is parsed as "abcdefg".
int32_t ParseTuningCode(std::string_view text, size_t maxLength)
{
    return ParseSpeechCode(text.substr(0, std::min(text.size(), maxLength)));
}

// Fills both event tables with names and codes so that lookups are valid without a script. Until a
// load, default records have priority 1 and character records priority 0.
SpeechTuning::SpeechTuning(std::vector<std::string> raceNames) : m_raceNames(std::move(raceNames))
{
    const auto& characters = GetSpeechCharacterCodes();
    for (int32_t e = 0; e < kSpeechEventCount; ++e)
    {
        SpeechEventRecord& record = m_defaults[static_cast<size_t>(e)];
        record.eventName = GetSpeechEventInfo(e).name;
        record.eventCode = OneCode(ParseSpeechCode(GetSpeechEventInfo(e).code));
        record.priority = 1;
    }
    // One flat block, grouped by character: the record of character c and event e sits at c *
    // kSpeechEventCount + e. If there were 100 events, event 5 of character 2 would be at 205.
    // LoadState, ReadCharacterRecords and GetRecord rely on this same layout.
    m_records.resize(static_cast<size_t>(kSpeechCharacterCount) * kSpeechEventCount);
    for (int32_t c = 0; c < kSpeechCharacterCount; ++c)
    {
        m_characterCodes[static_cast<size_t>(c)] =
            ParseSpeechCode(characters[static_cast<size_t>(c)]);
        for (int32_t e = 0; e < kSpeechEventCount; ++e)
        {
            SpeechEventRecord& record = m_records[static_cast<size_t>(c * kSpeechEventCount + e)];
            record.eventName = m_defaults[static_cast<size_t>(e)].eventName;
            record.eventCode = m_defaults[static_cast<size_t>(e)].eventCode;
            record.priority = 0;
            record.characterCode = OneCode(m_characterCodes[static_cast<size_t>(c)]);
        }
    }
    // One map per race name, at the same index; ReadCharacterMaps uses the position of the name to
    // pick the map.
    m_characterMaps.resize(m_raceNames.size());
}

// Null when no instance is set. The atomic covers just the pointer, not the tables behind it, so a
// load running alongside readers needs its own synchronisation.
SpeechTuning* SpeechTuning::Instance()
{
    return g_instance.load();
}

void SpeechTuning::SetInstance(SpeechTuning* tuning)
{
    g_instance.store(tuning);
}

// Picks the script by the bits of the game type. The campaign bits are tested first, so a type of
// 34 (2 and 32 both set) gives the campaign file; a type with none of the tested bits, 0 included,
// gives the mp file.
const char* SpeechTuning::GetFileForGameType(int32_t gameType)
{
    if ((gameType & (2 | 8)) != 0)
    {
        return "sound:speechtuning_campaign.lua";
    }
    if ((gameType & (32 | 64)) != 0)
    {
        return "sound:speechtuning_bastion.lua";
    }
    return "sound:speechtuning_mp.lua";
}

bool SpeechTuning::Load(const char* path)
{
    Velloc state("");
    state.SetOnAlert(
        [](const char* text)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, nullptr,
                                  "Error loading SpeechTuning script '%s'!", text);
        },
        false);
    // The constants must be in place before the script runs, as its tables may use them while they
    // are being built.
    for (const Constant& constant : kConstants)
    {
        state.SetNumber(constant.name, constant.value);
    }
    // The script is run while the arguments are evaluated, so LoadState receives a state that is
    // already filled, or false.
    return LoadState(state, VellocSave::LoadLua(state, path, VellocSave::Mode::Data), path);
}

// Does the same as Load for script text held in memory; chunkName takes the place of the path in
// messages.
bool SpeechTuning::LoadText(std::string_view text, const char* chunkName)
{
    Velloc state("");
    state.SetOnAlert(
        [](const char* message)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, nullptr,
                                  "Error loading SpeechTuning script '%s'!", message);
        },
        false);
    for (const Constant& constant : kConstants)
    {
        state.SetNumber(constant.name, constant.value);
    }
    return LoadState(state, VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data),
                     chunkName);
}

// Copies everything needed out of the state, which the callers destroy on return. A failed load
// marks the tuning as not loaded and returns before any table is touched, so earlier values stay
// readable.
bool SpeechTuning::LoadState(Velloc& state, bool loaded, const char* name)
{
    if (!loaded)
    {
        dbTracef("Sound -- WARNING! Failed to find Speech Tuning file %s, speech disabled!",
                 name != nullptr ? name : "");
        m_loaded = false;
        return false;
    }
    ReadScalars(state);
    for (int32_t e = 0; e < kSpeechEventCount; ++e)
    {
        // Gives events the priority of their category before the script's own entries are read. An
        // event of a category not tested here keeps the priority it had.
        const int32_t category = GetSpeechEventCategory(e);
        SpeechEventRecord& record = m_defaults[static_cast<size_t>(e)];
        if (category == SC_OC)
        {
            record.priority = static_cast<uint32_t>(m_values.defaultPriorityOC);
        }
        else if (category == SC_EV)
        {
            record.priority = static_cast<uint32_t>(m_values.defaultPriorityEV);
        }
        else if (category == SC_IE)
        {
            record.priority = static_cast<uint32_t>(m_values.defaultPriorityIE);
        }
    }
    ReadDefaultRecords(state);
    for (int32_t c = 0; c < kSpeechCharacterCount; ++c)
    {
        for (int32_t e = 0; e < kSpeechEventCount; ++e)
        {
            SpeechEventRecord& record = m_records[static_cast<size_t>(c * kSpeechEventCount + e)];
            // Copies the whole default record, its character code included, so the character's own
            // code has to be put back afterwards. This must come before ReadCharacterRecords,
            // whose entries it would otherwise wipe out.
            record = m_defaults[static_cast<size_t>(e)];
            record.characterCode = OneCode(m_characterCodes[static_cast<size_t>(c)]);
        }
    }
    ReadCharacterRecords(state);
    ReadBattleChatter(state);
    ReadCharacterMaps(state);
    ReadCodeValues(state, "VP_Ticker_Status", m_tickerStatus);
    ReadCodeValues(state, "Killing_Streak", m_killingStreak);
    m_loaded = true;
    return true;
}

void SpeechTuning::ReadScalars(Velloc& state)
{
    Values& v = m_values;
    // The fallback path; ReadText leaves it alone when the script has no string under the key.
    v.speechPath = "STREAMED_SPEECH\\mp";
    ReadText(state, "speech_path", kMaxPathLength, v.speechPath);
    v.veskDuckingPercentage =
        ReadClamped(state, "vesk_speech_volume_ducking_percentage", 0.5f, 0, 1);
    v.overlapDuckingPercentage =
        ReadClamped(state, "overlap_speech_volume_ducking_percentage", 0.3f, 0, 1);
    v.overlapDuckingTime = ReadClamped(state, "overlap_speech_volume_ducking_time", 0.5f, 0, 1);
    const float inCombat = ReadClamped(state, "speech_in_combat_time", 1.0f, 0, 100);
    // Kept in tenths, with the remainder dropped: 2.57 in the script becomes 25.
    v.inCombatTenths = static_cast<int32_t>(std::trunc(inCombat * 10.0f));
    v.intenseHealthPercentage = ReadClamped(state, "speech_intense_health_percentage", 0.35f, 0, 1);
    v.intenseFallbackPercentage =
        ReadClamped(state, "speech_intense_fallback_percentage", 0.2f, 0, 1);
    v.artilleryWarningDistance = ReadClamped(state, "speech_artillery_warning_dist", 10, 0, 100);
    double number = 10.0;
    // The two target distances are taken as written, without the bounds the other settings have.
    v.targetDistanceClose = state.GetNumber("speech_target_distance_close", number)
                                ? static_cast<float>(number)
                                : 10.0f;
    number = 20.0;
    v.targetDistanceFar =
        state.GetNumber("speech_target_distance_far", number) ? static_cast<float>(number) : 20.0f;
    v.maxBattleChatterSpeakers = ReadWhole(state, "speech_max_battle_chatter_speakers", 5, 0, 64);
    v.queueEntryLifetime = ReadClamped(state, "speech_queue_entry_lifetime", 2, 0, 120);
    v.selectAnnoyedCount = ReadWhole(state, "speech_select_annoyed_count", 5, 0, 200);
    v.selectAnnoyedTime = ReadClamped(state, "speech_select_annoyed_time", 2, 0, 120);
    v.targetRaceCodeBoth = ReadWhole(state, "speech_target_race_code_both", 50, 0, 100);
    v.combatZoneMinRadius = ReadClamped(state, "speech_combatzone_min_radius", 10, 5, 500);
    v.combatZoneMaxRadius = ReadClamped(state, "speech_combatzone_max_radius", 60, 5, 500);
    // The bounds of both radii are the same, so a script can give them in reverse; 80 and 60 are
    // stored as minimum 60 and maximum 80.
    if (v.combatZoneMinRadius > v.combatZoneMaxRadius)
    {
        std::swap(v.combatZoneMinRadius, v.combatZoneMaxRadius);
    }
    v.combatZoneIncPerAttack = ReadClamped(state, "speech_combatzone_inc_per_attack", 1, 0, 500);
    // The lower limits here and on the new zone threshold are above zero: a script value of 0 is
    // stored as 0.25 and 0.01.
    v.combatZoneLifetime = ReadClamped(state, "speech_combatzone_lifetime_secs", 2, 0.25f, 6000);
    v.combatZoneNewZoneThreshold =
        ReadClamped(state, "speech_combatzone_new_zone_threshold", 0.5f, 0.01f, 0.99f);
    v.defaultPriorityIE = ReadWhole(state, "speech_IE_default_priority", 1, 0, 10000);
    v.defaultPriorityEV = ReadWhole(state, "speech_EV_default_priority", 100, 0, 10000);
    v.defaultPriorityOC = ReadWhole(state, "speech_OC_default_priority", 1000, 0, 10000);
    v.tickerStatusTimer = ReadClamped(state, "speech_ticker_status_timer", 60, 0, 6000);
}

// Reads one event entry from the current table. Every field read here is overwritten, and a
// missing key takes the fixed fallback below, not the value the record held. A character entry
// that sets just min_freq therefore does not inherit the verbosity times of the default record.
void SpeechTuning::ReadRecord(Velloc& state, SpeechEventRecord& record)
{
    record.minFreq = ReadClamped(state, "min_freq", 30, 0, 10000);
    double number = 0.0;
    record.ackVerb = state.GetNumber("ack_verb", number) ? static_cast<float>(number) : 0.0f;
    record.lowVerb = state.GetNumber("low_verb", number) ? static_cast<float>(number) : 4.5f;
    record.medVerb = state.GetNumber("med_verb", number) ? static_cast<float>(number) : 15.0f;
    bool flag = true;
    // Only a real boolean counts; a missing key or a value of another type gives true.
    record.specific =
        state.GetType("specific") == LUA_TBOOLEAN && state.GetBoolean("specific", flag) ? flag
                                                                                        : true;
    record.specificPercentage = ReadClamped(state, "specific_percentage", 1, 0, 1);
    // An entry without a finite priority ends at 0, which also replaces the category priority set
    // in LoadState. That priority lasts just for events with no entry of their own.
    record.priority = 0;
    if (state.GetNumber("priority", number) && std::isfinite(number))
    {
        // The low 32 bits of the whole number: -1 becomes 4294967295.
        const double whole = std::clamp(std::trunc(number), -9.0e18, 9.0e18);
        // Going through int64 keeps the conversion defined for negative numbers, and the clamp
        // keeps the double within int64. Larger values wrap: 4294967296 becomes 0.
        record.priority = static_cast<uint32_t>(static_cast<int64_t>(whole));
    }
    // The comparison uses the values after fallbacks, so a script can trigger it with one key:
    // ack_verb 5 without low_verb meets the fallback 4.5, and the two are stored as 4.5 and 5.
    if (record.ackVerb > record.lowVerb)
    {
        std::swap(record.ackVerb, record.lowVerb);
        Warn("ack_verb should never be larger than low_verb, Double-check event verbosity times");
    }
    if (record.lowVerb > record.medVerb)
    {
        std::swap(record.lowVerb, record.medVerb);
        Warn("low_verb should never be larger than med_verb, Double-check event verbosity times");
    }
}

// Walks event_tuning_default, whose entries each hold a category and a list of event tables.
// PushTable makes a table current for the reads that follow, so each successful push needs its
// PopTable on every way out, the `continue` paths included.
void SpeechTuning::ReadDefaultRecords(Velloc& state)
{
    if (!state.PushTable("event_tuning_default"))
    {
        return;
    }
    for (auto entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        // Entries that cannot be entered as tables are skipped, and since nothing was pushed there
        // is nothing to pop.
        if (!state.PushTable(entry))
        {
            continue;
        }
        std::string category;
        // An entry without a category string is skipped as a whole, without a message.
        if (ReadText(state, "category", kMaxCodeText, category))
        {
            for (auto sub = state.IterateBegin(); sub != state.IterateEnd(); ++sub)
            {
                if (!state.PushTable(sub))
                {
                    continue;
                }
                std::string evt;
                if (!ReadText(state, "evt", kMaxCodeText, evt))
                {
                    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, kSource,
                                          "Error finding default evt for %s, Check that code and "
                                          "data are in sync,",
                                          sub.GetName());
                    state.PopTable();
                    continue;
                }
                std::vector<uint32_t> found;
                if (!FindSpeechEventIndices(category, evt, found))
                {
                    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, kSource,
                                          "Error finding default event code for %s, Check that "
                                          "code and data are in sync,",
                                          evt.c_str());
                }
                else
                {
                    // The category narrows the search, and just the first match takes the entry.
                    ReadRecord(state, m_defaults[found.front()]);
                }
                state.PopTable();
            }
        }
        state.PopTable();
    }
    state.PopTable();
}

// Reads the overrides per character from event_tuning.characters. It relies on LoadState having
// copied the defaults into m_records, since events without an entry here keep that copy.
void SpeechTuning::ReadCharacterRecords(Velloc& state)
{
    if (!state.PushTable("event_tuning"))
    {
        return;
    }
    if (state.PushTable("characters"))
    {
        for (auto entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
        {
            if (!state.PushTable(entry))
            {
                continue;
            }
            std::string character;
            // Starts at one past the last index, which marks an unknown character; the range test
            // below then skips the entry without a message.
            uint32_t index = kSpeechCharacterCount;
            if (ReadText(state, "character", kMaxCodeText, character))
            {
                index = FindSpeechCharacterIndex(character);
            }
            if (index < kSpeechCharacterCount)
            {
                for (auto sub = state.IterateBegin(); sub != state.IterateEnd(); ++sub)
                {
                    if (!state.PushTable(sub))
                    {
                        continue;
                    }
                    std::string evt;
                    if (ReadText(state, "evt", kMaxCodeText, evt))
                    {
                        std::vector<uint32_t> events;
                        // The empty category searches by event name alone, so several events may
                        // match, and the same script entry is read into each of them.
                        const bool found = FindSpeechEventIndices({}, evt, events);
                        for (uint32_t e : events)
                        {
                            ReadRecord(state, m_records[index * kSpeechEventCount + e]);
                        }
                        if (!found)
                        {
                            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, kSource,
                                                  "Error finding event code for %s, Check that "
                                                  "code and data are in sync,",
                                                  evt.c_str());
                        }
                    }
                    state.PopTable();
                }
            }
            state.PopTable();
        }
        state.PopTable();
    }
    state.PopTable();
}

// Reads one record per chatter type. An entry selects its record by the number in `evt`, for which
// the script can use the BCT_ names; two entries with the same type write the same record, the
// later one winning.
void SpeechTuning::ReadBattleChatter(Velloc& state)
{
    if (!state.PushTable("battle_chatter_tuning"))
    {
        return;
    }
    for (auto entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        if (!state.PushTable(entry))
        {
            continue;
        }
        double evt = 0.0;
        if (state.GetType("evt") != LUA_TNUMBER || !state.GetNumber("evt", evt))
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, kSource,
                                  "Error finding event code for %s, Check that code and data are "
                                  "in sync,",
                                  entry.GetName());
        }
        else if (!(evt >= 0.0 && evt < static_cast<double>(BCT_Count)))
        {
            // Names no chatter record: refused rather than stored outside the table.
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, kSource,
                                  "Battle chatter type %s of entry %s is outside 0..13, entry "
                                  "skipped",
                                  std::to_string(evt).c_str(), entry.GetName());
        }
        else
        {
            // The fraction is dropped, so 2.7 selects record 2.
            BattleChatterRecord& record = m_battleChatter[static_cast<size_t>(evt)];
            // The frequencies used when the entry has no min_freq table; inside that table each
            // missing key has the same fallback.
            record.lowFreq = 3.0f;
            record.highFreq = 5.0f;
            if (state.PushTable("min_freq"))
            {
                record.lowFreq = ReadClamped(state, "low", 3, 0, 10000);
                record.highFreq = ReadClamped(state, "high", 5, 0, 10000);
                state.PopTable();
            }
            record.chance = ReadClamped(state, "chance", 0.45f, 0, 1);
        }
        state.PopTable();
    }
    state.PopTable();
}

// Reads, for each race, which character candidates stand behind a code. The keys of the table are
// race names; each element is a pair of a code string and a list of category masks.
void SpeechTuning::ReadCharacterMaps(Velloc& state)
{
    if (!state.PushTable("characters"))
    {
        return;
    }
    for (auto entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        const std::string race = entry.GetName();
        int32_t found = -1;
        // Stops at the first name that matches without regard to case. Empty names passed on the
        // way are reported and cannot match.
        for (size_t i = 0; i < m_raceNames.size() && found < 0; ++i)
        {
            if (m_raceNames[i].empty())
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, kSource,
                                      "Error finding race for idx %d, Check that code and data are "
                                      "in sync",
                                      static_cast<int>(i));
            }
            else if (base::EqualsNoCase(m_raceNames[i], race))
            {
                found = static_cast<int32_t>(i);
            }
        }
        if (found < 0)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, kSource,
                                  "Error finding char map for race idx %d, Check that code and "
                                  "data are in sync,",
                                  static_cast<int>(m_raceNames.size()));
            // The race is resolved before its table is entered, so leaving here needs no pop.
            continue;
        }
        if (!state.PushTable(entry))
        {
            continue;
        }
        SpeechCharacterMap& map = m_characterMaps[static_cast<size_t>(found)];
        for (auto element = state.IterateBegin(); element != state.IterateEnd(); ++element)
        {
            if (!state.PushTable(element))
            {
                continue;
            }
            std::string text;
            if (!ReadIndexedText(state, 1, text))
            {
                Warn("Could not find char code from table, Double-check char table,");
                state.PopTable();
                continue;
            }
            SpeechCharacterCandidate candidate;
            candidate.code = ParseTuningCode(text, 7);
            lua_State* L = state.GetState();
            // The pair has number keys, so its second part is fetched through Lua directly. The
            // value pushed here stays on the stack until the pop after the loop, whether or not it
            // is a table.
            lua_rawgeti(L, state.GetCurrentTableIndex(), 2);
            if (lua_istable(L, -1))
            {
                // Takes the absolute stack position, because -1 would point at the element instead
                // of the list once the loop pushes one.
                const int list = lua_gettop(L);
                const int count = static_cast<int>(lua_objlen(L, list));
                // At most 64 masks are read per candidate, however long the list is.
                for (int i = 1; i <= count && i <= 64; ++i)
                {
                    lua_rawgeti(L, list, i);
                    if (lua_type(L, -1) == LUA_TNUMBER)
                    {
                        const double mask = lua_tonumber(L, -1);
                        if (mask >= 0.0 && mask <= static_cast<double>(CAT_ALL))
                        {
                            // Masks are combined, so a list of 1 and 4 adds 5. Negative numbers,
                            // NaN and values above CAT_ALL were filtered out by the range test and
                            // add nothing.
                            candidate.mask |= static_cast<int32_t>(mask);
                        }
                    }
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
            // The first candidate of a code creates its map entry; further ones with the same code
            // are appended, in the order the script table is walked.
            map[candidate.code].push_back(candidate);
            state.PopTable();
        }
        state.PopTable();
    }
    state.PopTable();
}

// Reads a table of value and code pairs into `out`, in iteration order. The list is cleared first,
// so a missing table leaves it empty rather than keeping old entries.
void SpeechTuning::ReadCodeValues(Velloc& state, const char* table,
                                  std::vector<SpeechCodeValue>& out)
{
    out.clear();
    if (!state.PushTable(table))
    {
        return;
    }
    for (auto entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        if (!state.PushTable(entry))
        {
            continue;
        }
        double value = 0.0;
        std::string code;
        // An entry counts only if its whole part is not zero: 0.9 is dropped, 1.9 is stored as 1.
        // The 2.0e9 limit keeps the conversion within int32.
        if (state.GetNumber("value", value) && std::isfinite(value) && std::trunc(value) != 0.0 &&
            std::abs(value) < 2.0e9)
        {
            SpeechCodeValue item;
            item.value = static_cast<int32_t>(std::trunc(value));
            // An entry without a code string is still added, with the code list as SpeechCodeValue
            // creates it.
            if (ReadText(state, "code", 255, code))
            {
                item.code = OneCode(ParseSpeechCode(code));
            }
            out.push_back(std::move(item));
        }
        state.PopTable();
    }
    state.PopTable();
}

// Does not fail on bad indices: the event is clamped into range, and a character out of range
// gives the default record. The reference points into this object's own tables, so a later load
// changes what it shows.
const SpeechEventRecord& SpeechTuning::GetRecord(int32_t character, int32_t event) const
{
    const int32_t e = std::clamp(event, 0, kSpeechEventCount - 1);
    if (character < 0 || character >= kSpeechCharacterCount)
    {
        return m_defaults[static_cast<size_t>(e)];
    }
    return m_records[static_cast<size_t>(character * kSpeechEventCount + e)];
}

const SpeechEventRecord& SpeechTuning::GetDefaultRecord(int32_t event) const
{
    return m_defaults[static_cast<size_t>(std::clamp(event, 0, kSpeechEventCount - 1))];
}

// An out-of-range type is clamped to the nearest record, so -1 gives the first one.
const BattleChatterRecord& SpeechTuning::GetBattleChatter(int32_t type) const
{
    return m_battleChatter[static_cast<size_t>(std::clamp(type, 0, BCT_Count - 1))];
}

// Finds a character by turning the code back into text and searching by name. A miss is logged on
// every call and returns kSpeechCharacterCount, an index GetRecord answers with the default
// record; callers that index a table themselves must test for it.
int32_t SpeechTuning::GetCharacterIndex(int32_t code) const
{
    const uint32_t index = FindSpeechCharacterIndex(SpeechCodeText(code));
    if (index < static_cast<uint32_t>(kSpeechCharacterCount))
    {
        return static_cast<int32_t>(index);
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, kSource,
                          "Missing character for code %s in SpeechCharacters enum",
                          SpeechCodeText(code).c_str());
    return kSpeechCharacterCount;
}
