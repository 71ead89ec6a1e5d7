/*
 * Fills one process-wide UIKeys from tables that pair each text with its field, then serves it
 * read-only. GetUIKeys passes through BuildUIKeys, whose once flag lets Build run a single time
 * over the object that Storage owns; the cursor getters and ListUIKeys go through GetUIKeys in
 * turn. The same tables drive both the filling and the listing, so a row added to one of them
 * shows up in both.
 */
#include "game/gamemodui/uikeys.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <mutex>

#include "game/gamemod/simulation/propertybags/speechcodenodepool.h"

namespace
{
// Gives a list holding just the parsed code, ready to be stored as it is or passed as the tail of
// MakeSpeechCodeList.
SpeechCodeList OneCode(std::string_view code)
{
    SpeechCodeList list;
    list.SetFirst(ParseSpeechCode(code));
    return list;
}

template <size_t N>
void FillCodes(std::array<SpeechCodeList, N>& lists, std::initializer_list<std::string_view> codes)
{
    size_t i = 0;
    for (const std::string_view code : codes)
    {
        // Codes fill the lists from index 0. More codes than lists makes at() throw; with fewer,
        // the remaining lists stay as they were.
        lists.at(i++).SetFirst(ParseSpeechCode(code));
    }
}

// The key table: every dictionary key and data-condition-action key of UIKeys with its text.
struct DictionaryKeyText
{
    // A pointer to member names the field without needing a UIKeys object, so one row serves both
    // the write in Build and the read in ListUIKeys.
    Dictionary::Key UIKeys::*member;
    const char* text;
};

struct DcaKeyText
{
    dca::Key UIKeys::*member;
    const char* text;
};

// A single Dictionary::Key field added to UIKeys needs a row here, or Build never assigns it. Row
// order is also the order of the listing.
constexpr DictionaryKeyText kDictionaryKeys[] = {
    {&UIKeys::squadControl, "SquadControl"},
    {&UIKeys::stickySelection, "StickySelection"},
    {&UIKeys::advancedSubSelection, "AdvancedSubSelection"},
    {&UIKeys::squadEventCues, "SquadEventCues"},
    {&UIKeys::gridKeys, "GridKeys"},
    {&UIKeys::hideGhosts, "HideGhosts"},
    {&UIKeys::showQuicktips, "ShowQuicktips"},
    {&UIKeys::cursorMoveDisabled, "mv_dsbld"},
    {&UIKeys::cursorAttack, "crsr_atk"},
    {&UIKeys::cursorCapture, "cptr_pnt"},
    {&UIKeys::cursorCaptureDisabled, "cptr_pnt_dsbld"},
    {&UIKeys::cursorPickup, "pickup"},
    {&UIKeys::cursorModalBuild, "modal_build"},
    {&UIKeys::cursorLightCover, "crsr_lc"},
    {&UIKeys::cursorHeavyCover, "crsr_hc"},
    {&UIKeys::cursorGarrison, "grsn"},
    {&UIKeys::cursorGarrisonDisabled, "grsn_dsbld"},
    {&UIKeys::cursorAbility, "ablty"},
    {&UIKeys::cursorDefault, "crsr"},
    {&UIKeys::cursorMeleeAttack, "atk_melee"},
    {&UIKeys::cursorJump, "jumbo"},
    {&UIKeys::cursorAbilityDirection, "ablty_dir"},
    {&UIKeys::cursorAbilityInvalid, "atk_mv_dsbld"},
    {&UIKeys::cursorModalUnload, "modal_unload"},
    {&UIKeys::multiSelectClip, "/main_panel/multi_select"},
    {&UIKeys::onTimelineComplete, "OnTimelineComplete"},
    {&UIKeys::onDetonate, "OnDetonate"},
    {&UIKeys::onTransitionComplete, "OnTransitionComplete"},
    {&UIKeys::insertNewEvent, "InsertNewEvent"},
    {&UIKeys::onSlideInComplete, "OnSlideInComplete"},
    {&UIKeys::defaultKicker, "default_kicker"},
    {&UIKeys::rearHitKicker, "rear_hit_kicker"},
    {&UIKeys::grakkaKicker, "grakka_kicker"},
    {&UIKeys::defaultOutline, "default"},
};

// In the order of UIKeys::targetCursors.
constexpr std::array<const char*, UIKeys::kTargetCursorCount> kTargetCursorTexts = {
    "ablty_tgt_proxycast", "ablty_tgt_1",     "ablty_tgt_2",     "ablty_tgt_3",
    "ablty_tgt_4",         "ablty_tgt_5",     "ablty_tgt_dir_1", "ablty_tgt_dir_2",
    "ablty_tgt_dir_3",     "ablty_tgt_dir_4", "ablty_tgt_dir_5"};

// Kept apart from the dictionary rows because these fields have another type and are made by
// dca::GetKey. The texts are passed exactly as written here.
constexpr DcaKeyText kDcaKeys[] = {
    {&UIKeys::occlusionMode, "mode"},
    {&UIKeys::setUnitOcclusion, "system/set_unit_occlusion"},
    {&UIKeys::removeUnitOcclusion, "system/remove_unit_occlusion"},
    {&UIKeys::occlusionOff, "off"},
    {&UIKeys::occlusionEnvironment, "environment"},
    {&UIKeys::occlusionSelf, "self"},
    {&UIKeys::occlusionAlly, "ally"},
    {&UIKeys::occlusionEnemy, "enemy"},
    {&UIKeys::commandMove, "UI/Command/move"},
    {&UIKeys::commandDirectionalMove, "UI/Command/directional_move"},
    {&UIKeys::commandMoveAttack, "UI/Command/move_attack"},
    {&UIKeys::commandAttackGround, "UI/Command/attack_ground"},
    {&UIKeys::commandAttack, "UI/Command/attack"},
    {&UIKeys::commandUnload, "UI/Command/Unload"},
    {&UIKeys::commandGeneric, "UI/Command/generic"},
    {&UIKeys::signalMove, "Signal_Move"},
    {&UIKeys::signalAttack, "Signal_Attack"},
    {&UIKeys::signalStop, "Signal_Stop"},
    {&UIKeys::flashGeneric, "UI\\Flashes\\generic"},
    {&UIKeys::objectiveArrow, "UI/objective_arrow_00"},
    {&UIKeys::objectiveArrowTerrain, "UI/objective_arrow_terrain_00"},
    {&UIKeys::hintPoint, "UI/hint_point_00"},
    {&UIKeys::hintPointTerrain, "UI/hint_point_terrain_00"},
};

// Runs inside the once call, so nothing reached from here may call BuildUIKeys or GetUIKeys:
// entering the same once flag again from its own callable would deadlock.
void Build(UIKeys& k)
{
    Dictionary& dictionary = Dictionary::Instance();
    for (const DictionaryKeyText& entry : kDictionaryKeys)
    {
        k.*entry.member = dictionary.GetKey(entry.text);
    }
    // Text and key share the index. The array's size is fixed by kTargetCursorCount, so a text
    // left out of its initialiser would reach GetKey as a null pointer.
    for (size_t i = 0; i < kTargetCursorTexts.size(); ++i)
    {
        k.targetCursors[i] = dictionary.GetKey(kTargetCursorTexts[i]);
    }
    for (size_t i = 0; i < UIKeys::kPlayerOptionNames.size(); ++i)
    {
        k.playerOptions[i] = dictionary.GetKey(UIKeys::kPlayerOptionNames[i]);
    }
    for (const DcaKeyText& entry : kDcaKeys)
    {
        k.*entry.member = dca::GetKey(entry.text);
    }

    k.directionFront = OneCode("fnt");
    k.directionLeft = OneCode("lef");
    k.directionRight = OneCode("rig");
    k.directionBack = OneCode("bck");
    k.groupOfSquads = MakeSpeechCodeList("ggn", OneCode("snn"));
    k.groupOfIndividuals = MakeSpeechCodeList("ggn", OneCode("inn"));
    // The tail is copied at this moment, so groupOfSquads has to be complete before this line. The
    // result reads "sgn", "ggn", "snn"; individualSize depends on groupOfIndividuals in the same
    // way.
    k.squadSize = MakeSpeechCodeList("sgn", k.groupOfSquads);
    k.individualSize = MakeSpeechCodeList("ign", k.groupOfIndividuals);
    k.targetClose = MakeSpeechCodeList("asc", OneCode("ass"));
    k.targetFar = MakeSpeechCodeList("asf", OneCode("ass"));
    FillCodes(k.levelComparison, {"ema", "llo", "mlo", "lhi", "mhi"});
    FillCodes(k.campaignProgress, {"075", "050", "025", "000"});
}

// The keys' storage, made on first use (not a static initialiser of this file). Its speech-code
// lists give their nodes back to the process's node pool when they go at exit: the pool is made
// first, so that it is destroyed after them.
UIKeys& Storage()
{
    GetSpeechCodeNodePool();
    static UIKeys keys;
    return keys;
}

// Separate from the storage because Storage only constructs the object; the keys have their values
// once this flag is set.
std::once_flag g_built;
}  // namespace

void BuildUIKeys()
{
    // Threads arriving during the first build wait for it to finish. Should Build throw, the flag
    // stays unset and the next call tries again.
    std::call_once(g_built, [] { Build(Storage()); });
}

const UIKeys& GetUIKeys()
{
    BuildUIKeys();
    return Storage();
}

// Walks the tables in the order Build does. Texts are not unique in the result: "SquadControl" and
// "GridKeys", for example, are both settings keys and player options, and so are listed twice. The
// text pointers refer to string literals and stay valid.
std::vector<UIKeyRecord> ListUIKeys()
{
    const UIKeys& keys = GetUIKeys();
    std::vector<UIKeyRecord> records;
    // 34 dictionary rows, 11 target cursors, 24 player options and 23 data-condition-action rows
    // make 92 records.
    records.reserve(std::size(kDictionaryKeys) + kTargetCursorTexts.size() +
                    UIKeys::kPlayerOptionNames.size() + std::size(kDcaKeys));
    for (const DictionaryKeyText& entry : kDictionaryKeys)
    {
        records.push_back({entry.text, false, (keys.*entry.member).GetValue()});
    }
    for (size_t i = 0; i < kTargetCursorTexts.size(); ++i)
    {
        records.push_back({kTargetCursorTexts[i], false, keys.targetCursors[i].GetValue()});
    }
    for (size_t i = 0; i < UIKeys::kPlayerOptionNames.size(); ++i)
    {
        records.push_back({UIKeys::kPlayerOptionNames[i], false, keys.playerOptions[i].GetValue()});
    }
    for (const DcaKeyText& entry : kDcaKeys)
    {
        records.push_back({entry.text, true, (keys.*entry.member).GetValue()});
    }
    return records;
}

Dictionary::Key GetTargetCursorKey(int32_t remaining, bool directional)
{
    // Without this test a wrong count would pick a wrong cursor instead of failing: 0 would give
    // the proxy-cast entry, and 6 the first directional one.
    if (remaining < 1 || remaining > static_cast<int32_t>(UIKeys::kMaxCursorTargets))
    {
        return Dictionary::Key::INVALID;
    }
    // Two targets left give index 2, "ablty_tgt_2"; when directional, 2 + 5 = 7,
    // "ablty_tgt_dir_2". The largest index is 5 + 5 = 10, the last of the 11 entries.
    const size_t index =
        static_cast<size_t>(remaining) + (directional ? UIKeys::kMaxCursorTargets : size_t{0});
    return GetUIKeys().targetCursors[index];
}

Dictionary::Key GetProxyCastCursorKey()
{
    return GetUIKeys().targetCursors[0];
}

// Builds a new list and leaves `rest` unchanged, so one tail can serve several lists.
SpeechCodeList MakeSpeechCodeList(std::string_view first, const SpeechCodeList& rest)
{
    SpeechCodeList list;
    list.SetFirst(ParseSpeechCode(first));
    const size_t count = rest.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t code = rest.GetCode(i);
        if (code != -1)  // an empty list adds nothing
        {
            list.Append(code);
        }
    }
    return list;
}
