/*
 * Turns the animator's key texts into dca keys once and keeps them in a single table, so that a
 * state can use a ready key without looking up its text. Intern fills the table and Get hands out
 * a read-only view of it. Intern therefore has to run before a state reads a key.
 */
#include "game/gamemod/simulation/states/stateanimatorkeys.h"

namespace
{
StateAnimatorKeys g_keys;
}  // namespace

// Writes the table in place, so a reference taken from Get earlier sees the new keys too. Nothing
// is locked here, so it must not overlap with a reader on another thread.
void StateAnimatorKeys::Intern()
{
    StateAnimatorKeys& k = g_keys;
    // The doubled backslash is a C++ escape and stands for one backslash in the text. A mistyped
    // text still compiles, and no key is checked here.
    k.animatorTranslucent = dca::GetKey("system\\animator_translucent");
    k.fadeTime = dca::GetKey("fade_time");
    k.fade = dca::GetKey("system\\fade");
    k.thrownFlyProgress = dca::GetKey("thrown_fly_progress");
    k.thrownFlyDistance = dca::GetKey("thrown_fly_distance");
    k.thrownSlideProgress = dca::GetKey("thrown_slide_progress");
    k.thrownSlideDistance = dca::GetKey("thrown_slide_distance");
    k.thrown = dca::GetKey("thrown");
    k.off = dca::GetKey("off");
    k.fly = dca::GetKey("fly");
    k.slide = dca::GetKey("slide");
    k.getup = dca::GetKey("getup");
    k.meleeWeaponState = dca::GetKey("melee_weapon_state");
    k.syncKillState = dca::GetKey("sync_kill_state");
    k.syncKill = dca::GetKey("sync_kill");
    k.syncDeath = dca::GetKey("sync_death");
    k.syncReaction = dca::GetKey("sync_reaction");
    k.idle = dca::GetKey("idle");
    k.synckillID = dca::GetKey("synckill_id");
    k.syncKillRace = dca::GetKey("sync_kill_race");
    k.lerp = dca::GetKey("lerp");
    k.resync = dca::GetKey("resync");
    k.meleeBaseSize = dca::GetKey("melee_base_size");
    k.large = dca::GetKey("large");
    k.killer = dca::GetKey("killer");
    k.syncKillInterpolate = dca::GetKey("System\\sync_kill\\interpolate");
    k.interpolationTime = dca::GetKey("interpolation_time");
    k.interpolationTargetName = dca::GetKey("interpolation_target_name");
    k.interpolationTargetMarker = dca::GetKey("interpolation_target_marker");
    k.interpolateType = dca::GetKey("interpolate_type");
    k.attachSelfMarker = dca::GetKey("attach_self_marker");
    k.attachTargetName = dca::GetKey("attach_target_name");
    k.attachTargetMarker = dca::GetKey("attach_target_marker");
    k.syncKillAttach = dca::GetKey("System\\sync_kill\\attach");
    k.syncKillDetach = dca::GetKey("System\\sync_kill\\detach");
    k.syncKillRagdollOrphan = dca::GetKey("System\\sync_kill\\ragdoll_orphan");
    k.outOfControl = dca::GetKey("OutOfControl");
    k.outOfControlState = dca::GetKey("out_of_control_state");
    k.active = dca::GetKey("Active");
    k.inactive = dca::GetKey("Inactive");
    k.blowtorchState = dca::GetKey("Blowtorch_State");
    k.cover = dca::GetKey("cover");
    k.on = dca::GetKey("on");
}

const StateAnimatorKeys& StateAnimatorKeys::Get()
{
    // A reference to the static table, not a copy, so it stays valid while the program runs.
    return g_keys;
}
