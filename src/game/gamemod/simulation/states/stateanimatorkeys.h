#pragma once

// The animator keys (dca keys) the entity and squad states use, interned once by the states'
// start-up (RegisterStateCreators) and read by the states from then on. A text shared by
// several states ("off", "Active", "Inactive") is one key.

#include "engine/util/dcakey.h"

struct StateAnimatorKeys
{
    // Death.
    dca::Key animatorTranslucent;  // "system\\animator_translucent"
    dca::Key fadeTime;             // "fade_time"
    dca::Key fade;                 // "system\\fade"
    // Knock-back.
    dca::Key thrownFlyProgress;    // "thrown_fly_progress"
    dca::Key thrownFlyDistance;    // "thrown_fly_distance"
    dca::Key thrownSlideProgress;  // "thrown_slide_progress"
    dca::Key thrownSlideDistance;  // "thrown_slide_distance"
    dca::Key thrown;
    dca::Key off;
    dca::Key fly;
    dca::Key slide;
    dca::Key getup;
    // Melee and synchronised kills.
    dca::Key meleeWeaponState;  // "melee_weapon_state"
    dca::Key syncKillState;     // "sync_kill_state"
    dca::Key syncKill;          // "sync_kill"
    dca::Key syncDeath;         // "sync_death"
    dca::Key syncReaction;      // "sync_reaction"
    dca::Key idle;
    dca::Key synckillID;    // "synckill_id"
    dca::Key syncKillRace;  // "sync_kill_race"
    dca::Key lerp;
    dca::Key resync;
    dca::Key meleeBaseSize;  // "melee_base_size"
    dca::Key large;
    dca::Key killer;
    dca::Key syncKillInterpolate;        // "System\\sync_kill\\interpolate"
    dca::Key interpolationTime;          // "interpolation_time"
    dca::Key interpolationTargetName;    // "interpolation_target_name"
    dca::Key interpolationTargetMarker;  // "interpolation_target_marker"
    dca::Key interpolateType;            // "interpolate_type"
    dca::Key attachSelfMarker;           // "attach_self_marker"
    dca::Key attachTargetName;           // "attach_target_name"
    dca::Key attachTargetMarker;         // "attach_target_marker"
    dca::Key syncKillAttach;             // "System\\sync_kill\\attach"
    dca::Key syncKillDetach;             // "System\\sync_kill\\detach"
    dca::Key syncKillRagdollOrphan;      // "System\\sync_kill\\ragdoll_orphan"
    // Out of control.
    dca::Key outOfControl;       // "OutOfControl"
    dca::Key outOfControlState;  // "out_of_control_state"
    // Construction and repair engineer.
    dca::Key active;          // "Active"
    dca::Key inactive;        // "Inactive"
    dca::Key blowtorchState;  // "Blowtorch_State"
    // The squad capture state's capture sub-state.
    dca::Key cover;
    dca::Key on;  // "on", with "off" the two states of "cover"

    // Interns every key (again: the same keys).
    static void Intern();
    // Invalid keys until Intern ran.
    static const StateAnimatorKeys& Get();
};
