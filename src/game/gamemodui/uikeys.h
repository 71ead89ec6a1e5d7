#pragma once

// The names the in-game UI compares by interned key instead of by text: dictionary keys of
// settings, cursors, clips, movie commands and kicker styles, data-condition-action keys of the
// unit occlusion, the command feedback, the order signals and the HUD's art, and the constant
// speech-code lists of the unit speech context. Every key is named in one table (uikeys.cpp)
// and all are made together by one start-up step, BuildUIKeys, once the process-wide
// dictionary exists; not by static initialisers, whose order between files is not fixed and
// which a static library may drop. A GetUIKeys call before that step makes them then. They
// never change afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

struct UIKeys
{
    // Settings read by the UI root's settings callback and at its creation.
    Dictionary::Key squadControl;          // "SquadControl"
    Dictionary::Key stickySelection;       // "StickySelection"
    Dictionary::Key advancedSubSelection;  // "AdvancedSubSelection"
    Dictionary::Key squadEventCues;        // "SquadEventCues"
    Dictionary::Key gridKeys;              // "GridKeys"
    Dictionary::Key hideGhosts;            // "HideGhosts"
    Dictionary::Key showQuicktips;         // "ShowQuicktips"

    // Cursors of the frame update's cursor choice.
    Dictionary::Key cursorMoveDisabled;      // "mv_dsbld"
    Dictionary::Key cursorAttack;            // "crsr_atk"
    Dictionary::Key cursorCapture;           // "cptr_pnt"
    Dictionary::Key cursorCaptureDisabled;   // "cptr_pnt_dsbld"
    Dictionary::Key cursorPickup;            // "pickup"
    Dictionary::Key cursorModalBuild;        // "modal_build"
    Dictionary::Key cursorLightCover;        // "crsr_lc"
    Dictionary::Key cursorHeavyCover;        // "crsr_hc"
    Dictionary::Key cursorGarrison;          // "grsn"
    Dictionary::Key cursorGarrisonDisabled;  // "grsn_dsbld"
    Dictionary::Key cursorAbility;           // "ablty"
    Dictionary::Key cursorDefault;           // "crsr"
    Dictionary::Key cursorMeleeAttack;       // "atk_melee"
    Dictionary::Key cursorJump;              // "jumbo"

    // Ability targeting: the invalid-target fallback and the direction phase's cursor, and the
    // cursors by remaining targets, laid out so that the index is the count:
    // "ablty_tgt_proxycast" at 0, "ablty_tgt_1" to "ablty_tgt_5" at 1 to 5 and
    // "ablty_tgt_dir_1" to "ablty_tgt_dir_5" at 6 to 10 (see GetTargetCursorKey).
    static constexpr size_t kMaxCursorTargets = 5;
    static constexpr size_t kTargetCursorCount = 1 + 2 * kMaxCursorTargets;
    Dictionary::Key cursorAbilityDirection;  // "ablty_dir"
    Dictionary::Key cursorAbilityInvalid;    // "atk_mv_dsbld"
    std::array<Dictionary::Key, kTargetCursorCount> targetCursors;
    Dictionary::Key cursorModalUnload;  // "modal_unload", over a garrisoned squad's portrait

    Dictionary::Key multiSelectClip;       // "/main_panel/multi_select"
    Dictionary::Key onTimelineComplete;    // "OnTimelineComplete", expires a decorator
    Dictionary::Key onDetonate;            // "OnDetonate", the mine decorator's button
    Dictionary::Key onTransitionComplete;  // "OnTransitionComplete", the fade panel's command
    Dictionary::Key insertNewEvent;        // "InsertNewEvent", the event-cue panel's command
    Dictionary::Key onSlideInComplete;     // "OnSlideInComplete", the talking-head movie's callback
    Dictionary::Key defaultKicker;         // "default_kicker"
    Dictionary::Key rearHitKicker;         // "rear_hit_kicker"
    Dictionary::Key grakkaKicker;          // "grakka_kicker"
    Dictionary::Key defaultOutline;        // "default", the area outlines' style

    // The player options, in the order of kPlayerOptionNames.
    static constexpr size_t kPlayerOptionCount = 24;
    static constexpr std::array<const char*, kPlayerOptionCount> kPlayerOptionNames = {
        "CameraPanning",      "SquadControl",         "CameraPanSpeed",   "CameraPanAcc",
        "StickySelection",    "AdvancedSubSelection", "GridKeys",         "SquadEventCues",
        "ShowSubtitles",      "ShowQuicktips",        "PushToTalk",       "ScreenWidth",
        "ScreenHeight",       "ScreenPrevWidth",      "ScreenPrevHeight", "ScreenGamma",
        "MasterVolume",       "MusicVolume",          "SpeechVolume",     "SfxVolume",
        "SoundSpeakerConfig", "SoundVoices",          "SoundFrequency",   "envReverbChannels"};
    static constexpr size_t kOptionCameraPanning = 0;
    static constexpr size_t kOptionShowSubtitles = 8;
    std::array<Dictionary::Key, kPlayerOptionCount> playerOptions;

    // Unit occlusion.
    dca::Key occlusionMode;         // "mode"
    dca::Key setUnitOcclusion;      // "system/set_unit_occlusion"
    dca::Key removeUnitOcclusion;   // "system/remove_unit_occlusion"
    dca::Key occlusionOff;          // "off"
    dca::Key occlusionEnvironment;  // "environment"
    dca::Key occlusionSelf;         // "self"
    dca::Key occlusionAlly;         // "ally"
    dca::Key occlusionEnemy;        // "enemy"

    // Command feedback of the game-event handler.
    dca::Key commandMove;             // "UI/Command/move"
    dca::Key commandDirectionalMove;  // "UI/Command/directional_move"
    dca::Key commandMoveAttack;       // "UI/Command/move_attack"
    dca::Key commandAttackGround;     // "UI/Command/attack_ground"
    dca::Key commandAttack;           // "UI/Command/attack"
    dca::Key commandUnload;           // "UI/Command/Unload"
    dca::Key commandGeneric;          // "UI/Command/generic"

    // Order signals mapped from signal characters.
    dca::Key signalMove;    // "Signal_Move"
    dca::Key signalAttack;  // "Signal_Attack"
    dca::Key signalStop;    // "Signal_Stop"
    dca::Key flashGeneric;  // "UI\Flashes\generic", the kick-vote panel's flash
    // Objective arrow and hint point art.
    dca::Key objectiveArrow;         // "UI/objective_arrow_00"
    dca::Key objectiveArrowTerrain;  // "UI/objective_arrow_terrain_00"
    dca::Key hintPoint;              // "UI/hint_point_00"
    dca::Key hintPointTerrain;       // "UI/hint_point_terrain_00"

    // Speech-code lists of the unit speech context.
    SpeechCodeList directionFront;  // "fnt"
    SpeechCodeList directionLeft;   // "lef"
    SpeechCodeList directionRight;  // "rig"
    SpeechCodeList directionBack;   // "bck"
    // The fallbacks of the two squad-size lists below.
    SpeechCodeList groupOfSquads;       // "ggn" + "snn"
    SpeechCodeList groupOfIndividuals;  // "ggn" + "inn"
    SpeechCodeList squadSize;           // "sgn" + ("ggn" + "snn")
    SpeechCodeList individualSize;      // "ign" + ("ggn" + "inn")
    SpeechCodeList targetClose;         // "asc" + "ass"
    SpeechCodeList targetFar;           // "asf" + "ass"
    // Level comparison: "ema", "llo", "mlo", "lhi", "mhi".
    std::array<SpeechCodeList, 5> levelComparison;
    // Campaign progress: "075", "050", "025", "000".
    std::array<SpeechCodeList, 4> campaignProgress;
};

// The start-up step: makes every key of the table (and the speech-code lists) in the
// process-wide dictionaries. Later calls change nothing. Thread-safe.
void BuildUIKeys();

// The keys; runs the start-up step first when it has not run yet. Kept until exit.
const UIKeys& GetUIKeys();

// One entry of the key table with the key it gave.
struct UIKeyRecord
{
    const char* text = "";
    bool dataConditionAction = false;  // a dca::Key, else a Dictionary::Key
    uint32_t value = 0;                // the key's numeric value
};
// Every key of the table in table order (building the keys first when needed).
std::vector<UIKeyRecord> ListUIKeys();

// The targeting cursor for `remaining` targets still to choose (1 to 5), the directional row
// when `directional`; the invalid key for any other count.
Dictionary::Key GetTargetCursorKey(int32_t remaining, bool directional);
// "ablty_tgt_proxycast": the cursor of a multi-target ability before its first target.
Dictionary::Key GetProxyCastCursorKey();

// The list of the code of `first` followed by a copy of every code of `rest`.
SpeechCodeList MakeSpeechCodeList(std::string_view first, const SpeechCodeList& rest);
