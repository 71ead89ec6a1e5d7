#pragma once

// The names the in-game UI compares by interned key instead of by text: dictionary keys of
// settings, cursors, movie callbacks and kicker styles, data-condition-action keys of the unit
// occlusion and the command feedback, and the constant speech-code lists of the unit speech
// context. All are made together on the first GetUIKeys call (not by static initialisers, whose
// order between files is not fixed and which a static library may drop) and never change.

#include <array>
#include <string_view>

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

    Dictionary::Key onSlideInComplete;  // "OnSlideInComplete", the talking-head movie's callback
    Dictionary::Key defaultKicker;      // "default_kicker"
    Dictionary::Key rearHitKicker;      // "rear_hit_kicker"
    Dictionary::Key defaultOutline;     // "default", the area outlines' style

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

// The keys, made on the first call (thread-safe) and kept until exit.
const UIKeys& GetUIKeys();

// The list of the code of `first` followed by a copy of every code of `rest`.
SpeechCodeList MakeSpeechCodeList(std::string_view first, const SpeechCodeList& rest);
