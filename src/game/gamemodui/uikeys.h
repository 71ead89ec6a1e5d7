#pragma once

// The interned keys the in-game UI compares names by: settings, cursors, movie callbacks,
// kicker styles and outline names of the process-wide dictionary, and the data-condition-action
// keys of the unit occlusion and the command feedback. Each group is interned once, on its
// first use (thread-safe), and kept for the run; a key of the same name obtained elsewhere
// compares equal. (The speech-code lists of the unit speech context are those of
// speechtokens.h.)

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"

namespace UIKeys
{
struct Settings
{
    Dictionary::Key squadControl;          // "SquadControl"
    Dictionary::Key stickySelection;       // "StickySelection"
    Dictionary::Key advancedSubSelection;  // "AdvancedSubSelection"
    Dictionary::Key squadEventCues;        // "SquadEventCues"
    Dictionary::Key gridKeys;              // "GridKeys"
    Dictionary::Key showQuicktips;         // "ShowQuicktips"
};

struct Cursors
{
    Dictionary::Key moveDisabled;          // "mv_dsbld"
    Dictionary::Key attack;                // "crsr_atk"
    Dictionary::Key capturePoint;          // "cptr_pnt"
    Dictionary::Key capturePointDisabled;  // "cptr_pnt_dsbld"
    Dictionary::Key pickup;                // "pickup"
    Dictionary::Key modalBuild;            // "modal_build"
    Dictionary::Key lightCover;            // "crsr_lc"
    Dictionary::Key heavyCover;            // "crsr_hc"
    Dictionary::Key garrison;              // "grsn"
    Dictionary::Key garrisonDisabled;      // "grsn_dsbld"
    Dictionary::Key ability;               // "ablty"
    Dictionary::Key normal;                // "crsr"
    Dictionary::Key attackMelee;           // "atk_melee"
    Dictionary::Key jumbo;                 // "jumbo"
};

struct Names
{
    Dictionary::Key slideInComplete;  // movie callback "OnSlideInComplete"
    Dictionary::Key defaultKicker;    // kicker style "default_kicker"
    Dictionary::Key rearHitKicker;    // kicker style "rear_hit_kicker"
    Dictionary::Key defaultOutline;   // "default"
};

struct Occlusion
{
    dca::Key mode;                 // "mode"
    dca::Key setUnitOcclusion;     // "system/set_unit_occlusion"
    dca::Key removeUnitOcclusion;  // "system/remove_unit_occlusion"
    dca::Key off;                  // "off"
    dca::Key environment;          // "environment"
    dca::Key self;                 // "self"
    dca::Key ally;                 // "ally"
    dca::Key enemy;                // "enemy"
};

struct CommandFeedback
{
    dca::Key move;             // "UI/Command/move"
    dca::Key directionalMove;  // "UI/Command/directional_move"
    dca::Key moveAttack;       // "UI/Command/move_attack"
    dca::Key attackGround;     // "UI/Command/attack_ground"
    dca::Key attack;           // "UI/Command/attack"
    dca::Key unload;           // "UI/Command/Unload"
    dca::Key generic;          // "UI/Command/generic"
};

const Settings& GetSettings();
const Cursors& GetCursors();
const Names& GetNames();
const Occlusion& GetOcclusion();
const CommandFeedback& GetCommandFeedback();
}  // namespace UIKeys
