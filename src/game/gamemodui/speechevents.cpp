/*
 * Holds two constant tables, one indexed by event number and one by character number, and the
 * functions that read them. An event's number is its identity: it picks the table row and, through
 * fixed limits, the category, so the row order and those limits must change together. The tables
 * are built from constants and live as long as the program, so the returned references stay valid.
 */
#include "game/gamemodui/speechevents.h"

#include <cstddef>

namespace
{
// The row position is the event number; the trailing numbers are only comments. Codes and names
// repeat: "cap" stands at 5, 17, 48 and 67, which fall into the categories OC, EV, IE and IE, so a
// code can't be turned back into one event number. Too many rows fail to compile, but a missing
// row compiles silently: the later events move down by one and the last entry gets null pointers.
const std::array<SpeechEventInfo, kSpeechEventCount> kEvents = {{
    {"abt", "ability"},                      // 0
    {"gak", "generic_acknowledgement"},      // 1
    {"att", "attack"},                       // 2
    {"atm", "attack_move"},                  // 3
    {"bdo", "build"},                        // 4
    {"cap", "capture"},                      // 5
    {"pik", "pick_up"},                      // 6
    {"stp", "stop"},                         // 7
    {"tra", "load"},                         // 8
    {"mov", "move"},                         // 9
    {"ret", "retreat"},                      // 10
    {"sel", "select"},                       // 11
    {"sla", "select_annoyed"},               // 12
    {"tra", "load"},                         // 13
    {"upg", "upgrade"},                      // 14
    {"abt", "ability"},                      // 15
    {"bdo", "build"},                        // 16
    {"cap", "capture"},                      // 17
    {"obc", "obstacle"},                     // 18
    {"dea", "death"},                        // 19
    {"vhd", "vehicle_damage"},               // 20
    {"obc", "obstacle"},                     // 21
    {"tgd", "target_destroyed"},             // 22
    {"unf", "under_fire"},                   // 23
    {"pin", "pinned"},                       // 24
    {"unf", "under_fire"},                   // 25
    {"uar", "unit_arrive"},                  // 26
    {"uar", "unit_arrive"},                  // 27
    {"uar", "unit_arrive"},                  // 28
    {"lof", "unit_losing_fight"},            // 29
    {"upg", "upgrade"},                      // 30
    {"wad", "wargear_dropped"},              // 31
    {"wrn", "warning"},                      // 32
    {"spo", "spotting_object"},              // 33
    {"spu", "spotting_unit"},                // 34
    {"lev", "level_up"},                     // 35
    {"aba", "abandoned"},                    // 36
    {"cat", "combat_chatter_attack"},        // 37
    {"cid", "combat_chatter_idle"},          // 38
    {"cca", "combat_chatter_casualty"},      // 39
    {"cfk", "combat_chatter_flank_killed"},  // 40
    {"cuf", "combat_chatter_under_fire"},    // 41
    {"cex", "combat_chatter_expression"},    // 42
    {"cre", "combat_chatter_retreat"},       // 43
    {"cab", "combat_chatter_ability"},       // 44
    {"clf", "combat_chatter_leapfrog"},      // 45
    {"crw", "combat_chatter_right_of_way"},  // 46
    {"cls", "combat_chatter_los"},           // 47
    {"cap", "capture"},                      // 48
    {"clr", "clear_area_for_drop"},          // 49
    {"gmo", "game_over"},                    // 50
    {"pab", "player_ability"},               // 51
    {"pab", "player_ability"},               // 52
    {"pop", "population_cap"},               // 53
    {"uar", "unit_arrive"},                  // 54
    {"spo", "spotting_object"},              // 55
    {"spu", "spotting_unit"},                // 56
    {"tgd", "target_destroyed"},             // 57
    {"tgd", "target_destroyed"},             // 58
    {"tic", "ticker_status"},                // 59
    {"tic", "ticker_status"},                // 60
    {"tup", "tech_upgrade"},                 // 61
    {"int", "interrupted"},                  // 62
    {"suf", "structure_under_fire"},         // 63
    {"pik", "pick_up"},                      // 64
    {"upg", "upgrade"},                      // 65
    {"bdo", "build"},                        // 66
    {"cap", "capture"},                      // 67
    {"uar", "unit_arrive"},                  // 68
    {"tic", "ticker_status"},                // 69
    {"lev", "level_up"},                     // 70
    {"kst", "killing_streak"},               // 71
    {"cnc", "cannot_comply"},                // 72
}};
// The null name sets this apart from the table's rows, which all have one; test it before using
// the name as a string.
const SpeechEventInfo kNoEvent = {"", nullptr};

// The sample content's characters first (the one-letter race codes at 15 and 16 are the
// races' announcer voices), the announcer's cool-down row at 68, buildings at 120; the other
// rows are free for new voices.
const std::array<const char*, kSpeechCharacterCount> kCharacters = {
    "sgt", "rif", "hvy", "scv", "eng", "tnk", "snp", "med", "cmd", "grd", "wrd", "emb", "ord",
    "brt", "skr", "v",   "o",   "k17", "k18", "k19", "k20", "k21", "k22", "k23", "k24", "k25",
    "k26", "k27", "k28", "k29", "k30", "k31", "k32", "k33", "k34", "k35", "k36", "k37", "k38",
    "k39", "k40", "k41", "k42", "k43", "k44", "k45", "k46", "k47", "k48", "k49", "k50", "k51",
    "k52", "k53", "k54", "k55", "k56", "k57", "k58", "k59", "k60", "k61", "k62", "k63", "k64",
    "k65", "k66", "k67", "ann", "k69", "k70", "k71", "k72", "k73", "k74", "k75", "k76", "k77",
    "k78", "k79", "k80", "k81", "k82", "k83", "k84", "k85", "k86", "k87", "k88", "k89", "k90",
    "k91", "k92", "k93", "k94", "k95", "k96", "k97", "k98", "k99", "q00", "q01", "q02", "q03",
    "q04", "q05", "q06", "q07", "q08", "q09", "q10", "q11", "q12", "q13", "q14", "q15", "q16",
    "q17", "q18", "q19", "bld", "q21", "q22", "q23", "q24", "q25", "q26", "q27", "q28", "q29",
    "q30", "q31", "q32",
};
}  // namespace

const SpeechEventInfo& GetSpeechEventInfo(int32_t event)
{
    // kSpeechEventNone (73) ends up here too, as do negative numbers, so a caller may pass an
    // event number without checking it first.
    if (event < 0 || event >= kSpeechEventCount)
    {
        return kNoEvent;
    }
    // The cast comes after the range check because a negative number would turn into a huge index.
    return kEvents[static_cast<size_t>(event)];
}

// Compares against the last or first number of each block, so the tests must stay in ascending
// order. Unlike GetSpeechEventInfo it has no answer for "no event": a negative number gives SC_OC,
// and 73 or more gives SC_IE.
int32_t GetSpeechEventCategory(int32_t event)
{
    // Event 14 is still an order confirmation and 15 already a unit event, although 0 and 15 share
    // the code "abt".
    if (event < 15)
    {
        return SC_OC;
    }
    // The limit is inclusive here and in the next test: 36 gives SC_EV, 37 and 47 give SC_BC, and
    // 48 falls through to SC_IE.
    if (event <= 36)
    {
        return SC_EV;
    }
    if (event <= 47)
    {
        return SC_BC;
    }
    return SC_IE;
}

// Callers use the position in this array as the character number, so a new voice should replace a
// free row's code rather than be inserted, which would shift the rows after it. Free rows spell
// their own index: "k17" is row 17, and "q21" is row 100 + 21 = 121.
const std::array<const char*, kSpeechCharacterCount>& GetSpeechCharacterCodes()
{
    return kCharacters;
}
