/*
 * Maps the path of an action template to the function that makes its description object, and hands
 * the same pairs to the ActionInfoRegistry. One constant array holds the rows, and a companion
 * object built on first use holds a dictionary key for each row at the same index. A lookup lowers
 * the path, asks that dictionary for its key, scans the keys for the index and so reaches the row,
 * whose function builds the object. Registration and row listing read the array directly. Rows and
 * keys do not change once set up, so the functions can be called in any order.
 */
#include "game/gamemod/simulation/actions/actiontemplatetable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/actions/activateextensionaction.h"
#include "game/gamemod/simulation/actions/addslotitemaction.h"
#include "game/gamemod/simulation/actions/addweaponaction.h"
#include "game/gamemod/simulation/actions/addweaponhitactioninfo.h"
#include "game/gamemod/simulation/actions/altersquaduiinfoaction.h"
#include "game/gamemod/simulation/actions/animatorsetactionactioninfo.h"
#include "game/gamemod/simulation/actions/animatorsetactionlocalactioninfo.h"
#include "game/gamemod/simulation/actions/animatorseteventactioninfo.h"
#include "game/gamemod/simulation/actions/animatorsetstateactioninfo.h"
#include "game/gamemod/simulation/actions/applydeformationaction.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/armourambushaction.h"
#include "game/gamemod/simulation/actions/artilleryattackaction.h"
#include "game/gamemod/simulation/actions/bullethitaction.h"
#include "game/gamemod/simulation/actions/changeownershipaction.h"
#include "game/gamemod/simulation/actions/changetargettypeaction.h"
#include "game/gamemod/simulation/actions/changeweaponaction.h"
#include "game/gamemod/simulation/actions/chargeaction.h"
#include "game/gamemod/simulation/actions/converttargetactioninfo.h"
#include "game/gamemod/simulation/actions/converttopositionactioninfo.h"
#include "game/gamemod/simulation/actions/core/delayactioninfo.h"
#include "game/gamemod/simulation/actions/core/grantbonusattributepointsaction.h"
#include "game/gamemod/simulation/actions/core/grantexperienceaction.h"
#include "game/gamemod/simulation/actions/core/repeatactioninfo.h"
#include "game/gamemod/simulation/actions/damageaction.h"
#include "game/gamemod/simulation/actions/damageresistanceaction.h"
#include "game/gamemod/simulation/actions/damageupgradeaction.h"
#include "game/gamemod/simulation/actions/deletewargearaction.h"
#include "game/gamemod/simulation/actions/detonatemineactioninfo.h"
#include "game/gamemod/simulation/actions/directhitweaponaction.h"
#include "game/gamemod/simulation/actions/disableobjectcoverinfo.h"
#include "game/gamemod/simulation/actions/enablefiringmovingactioninfo.h"
#include "game/gamemod/simulation/actions/enableobstaclejumpingactioninfo.h"
#include "game/gamemod/simulation/actions/equipwargearaction.h"
#include "game/gamemod/simulation/actions/evacuatefromaction.h"
#include "game/gamemod/simulation/actions/filteraction.h"
#include "game/gamemod/simulation/actions/findopenspaceactioninfo.h"
#include "game/gamemod/simulation/actions/fireandforgetactioninfo.h"
#include "game/gamemod/simulation/actions/functional/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/functional/callaction.h"
#include "game/gamemod/simulation/actions/functional/callinstance.h"
#include "game/gamemod/simulation/actions/functional/callsequential.h"
#include "game/gamemod/simulation/actions/functional/changeenergytargetaction.h"
#include "game/gamemod/simulation/actions/functional/changeowneraction.h"
#include "game/gamemod/simulation/actions/functional/damagetargetaction.h"
#include "game/gamemod/simulation/actions/functional/environmentaction.h"
#include "game/gamemod/simulation/actions/functional/forcedtargetaction.h"
#include "game/gamemod/simulation/actions/functional/foreach.h"
#include "game/gamemod/simulation/actions/functional/healtargetaction.h"
#include "game/gamemod/simulation/actions/functional/ifthenelse.h"
#include "game/gamemod/simulation/actions/functional/removetargetaction.h"
#include "game/gamemod/simulation/actions/functional/setsimvariableaction.h"
#include "game/gamemod/simulation/actions/functional/setteamcolouraction.h"
#include "game/gamemod/simulation/actions/functional/teleporttargetaction.h"
#include "game/gamemod/simulation/actions/gameeventaction.h"
#include "game/gamemod/simulation/actions/garrisonsquadaction.h"
#include "game/gamemod/simulation/actions/generatewargeardropaction.h"
#include "game/gamemod/simulation/actions/gibdeathaction.h"
#include "game/gamemod/simulation/actions/gobeserkaction.h"
#include "game/gamemod/simulation/actions/grantremoveupgradeaction.h"
#include "game/gamemod/simulation/actions/healaction.h"
#include "game/gamemod/simulation/actions/holdaction.h"
#include "game/gamemod/simulation/actions/jumpaction.h"
#include "game/gamemod/simulation/actions/knockbackaction.h"
#include "game/gamemod/simulation/actions/makewreckaction.h"
#include "game/gamemod/simulation/actions/modifycrushobbactioninfo.h"
#include "game/gamemod/simulation/actions/modifyenergyaction.h"
#include "game/gamemod/simulation/actions/modifyresourcesaction.h"
#include "game/gamemod/simulation/actions/munitiontracerswitchaction.h"
#include "game/gamemod/simulation/actions/occupantactions.h"
#include "game/gamemod/simulation/actions/offmapartilleryaction.h"
#include "game/gamemod/simulation/actions/onselfactioninfo.h"
#include "game/gamemod/simulation/actions/outofcontrolaction.h"
#include "game/gamemod/simulation/actions/overridemovetypeactioninfo.h"
#include "game/gamemod/simulation/actions/passtypeaction.h"
#include "game/gamemod/simulation/actions/probabilityactioninfo.h"
#include "game/gamemod/simulation/actions/randomlistactioninfo.h"
#include "game/gamemod/simulation/actions/reinforcementaction.h"
#include "game/gamemod/simulation/actions/removeslotitemaction.h"
#include "game/gamemod/simulation/actions/removeweaponaction.h"
#include "game/gamemod/simulation/actions/replaceabilityaction.h"
#include "game/gamemod/simulation/actions/replacementsquadaction.h"
#include "game/gamemod/simulation/actions/replaceslotitemaction.h"
#include "game/gamemod/simulation/actions/replacesquadaction.h"
#include "game/gamemod/simulation/actions/replenishslotitemaction.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/retreataction.h"
#include "game/gamemod/simulation/actions/retreatstatusaction.h"
#include "game/gamemod/simulation/actions/revealareaactioninfo.h"
#include "game/gamemod/simulation/actions/routaction.h"
#include "game/gamemod/simulation/actions/scalesimboxactioninfo.h"
#include "game/gamemod/simulation/actions/setchargerangeactioninfo.h"
#include "game/gamemod/simulation/actions/setcrushmodeaction.h"
#include "game/gamemod/simulation/actions/setcrushobbactioninfo.h"
#include "game/gamemod/simulation/actions/setdirectfirebagaction.h"
#include "game/gamemod/simulation/actions/setformationaction.h"
#include "game/gamemod/simulation/actions/setinvulnerabilityaction.h"
#include "game/gamemod/simulation/actions/setpathfindingplaneactioninfo.h"
#include "game/gamemod/simulation/actions/setretreatdisabledaction.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/actions/setstanceaction.h"
#include "game/gamemod/simulation/actions/settransformaction.h"
#include "game/gamemod/simulation/actions/spawnentityactioninfo.h"
#include "game/gamemod/simulation/actions/spawnsquadaction.h"
#include "game/gamemod/simulation/actions/spawntunnelactioninfo.h"
#include "game/gamemod/simulation/actions/specialattackaction.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/actions/stopabilityaction.h"
#include "game/gamemod/simulation/actions/suppressionaction.h"
#include "game/gamemod/simulation/actions/swapentityaction.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/actions/targetoffsetactioninfo.h"
#include "game/gamemod/simulation/actions/tauntactioninfo.h"
#include "game/gamemod/simulation/actions/teleportaction.h"
#include "game/gamemod/simulation/actions/timedaction.h"
#include "game/gamemod/simulation/actions/triggerdcaactioninfo.h"
#include "game/gamemod/simulation/actions/triggerdcaactiononexecuterinfo.h"
#include "game/gamemod/simulation/actions/upgraderemoveaction.h"
#include "game/gamemod/simulation/actions/useaccessoryweaponaction.h"
#include "game/gamemod/simulation/actions/useslotitemaction.h"
#include "game/gamemod/simulation/actions/validationactioninfo.h"
#include "game/gamemod/simulation/actions/veskfunctioncallaction.h"
#include "game/gamemod/simulation/actions/wargearapplymodifiersaction.h"
#include "game/gamemod/simulation/actions/worshipaction.h"

namespace
{
// Gives the description classes a factory of one common signature, so that a plain function
// pointer can sit in a constant row. The class must have a default constructor and derive from
// ActionInfo; one that takes arguments, as ActionPlaceholder does with its name and kind, cannot
// go through it.
template <class Description>
std::unique_ptr<ActionInfo> Make()
{
    // The pointer to the concrete class converts to a pointer to ActionInfo on return, and the
    // caller becomes the owner. Deletion then goes through the base class, which relies on
    // ActionInfo having a virtual destructor. The object is only default-constructed at this
    // point: Load has not run.
    return std::make_unique<Description>();
}

// A row pairs a path with a class name, a factory and a number, 1 or 2, which the functions in
// this file carry along without reading. The position matters: the key array uses the same index,
// so the row marked 30 is kRows[29]. The class name is text that nothing here checks against the
// template argument, so the two must be changed together. The FunctionalActions qualifier is
// significant, since ApplyModifiersAction exists both with it, in row 122, and without it, in row
// 1. Paths must stay unique, because a search stops at the first match.
constexpr ActionTemplateRow kRows[] = {
    {"actions\\ability\\apply_modifiers_action", "ApplyModifiersAction",
     &Make<ApplyModifiersAction>, 2},  // 1
    {"actions\\ability\\damage_resistance_action", "DamageResistanceAction",
     &Make<DamageResistanceAction>, 2},                                                       // 2
    {"actions\\ability\\heal_action", "HealAction", &Make<HealAction>, 1},                    // 3
    {"actions\\ability\\target_action", "TargetAction", &Make<TargetAction>, 1},              // 4
    {"actions\\upgrade\\add_weapon", "AddWeaponAction", &Make<AddWeaponAction>, 1},           // 5
    {"actions\\upgrade\\change_weapon", "ChangeWeaponAction", &Make<ChangeWeaponAction>, 1},  // 6
    {"actions\\upgrade\\remove_weapon", "RemoveWeaponAction", &Make<RemoveWeaponAction>, 1},  // 7
    {"actions\\upgrade\\slot_item_add", "AddSlotItemAction", &Make<AddSlotItemAction>, 2},    // 8
    {"actions\\upgrade\\slot_item_replace", "ReplaceSlotItemAction", &Make<ReplaceSlotItemAction>,
     2},  // 9
    {"actions\\upgrade\\slot_item_remove", "RemoveSlotItemAction", &Make<RemoveSlotItemAction>,
     2},  // 10
    {"actions\\upgrade\\slot_item_replenish", "ReplenishSlotItemAction",
     &Make<ReplenishSlotItemAction>, 2},  // 11
    {"actions\\upgrade\\change_target_type", "ChangeTargetTypeAction",
     &Make<ChangeTargetTypeAction>, 2},                                                       // 12
    {"actions\\upgrade\\damage", "DamageUpgradeAction", &Make<DamageUpgradeAction>, 2},       // 13
    {"actions\\ability\\evacuate_from", "EvacuateFromAction", &Make<EvacuateFromAction>, 1},  // 14
    {"actions\\ability\\use_accessory_weapon", "UseAccessoryWeaponAction",
     &Make<UseAccessoryWeaponAction>, 1},                                                   // 15
    {"actions\\ability\\use_slot_item", "UseSlotItemAction", &Make<UseSlotItemAction>, 1},  // 16
    {"actions\\upgrade\\modify_resources", "ModifyResourcesAction", &Make<ModifyResourcesAction>,
     2},  // 17
    {"actions\\ability\\upgrade_remove", "UpgradeRemoveAction", &Make<UpgradeRemoveAction>,
     2},                                                                                 // 18
    {"actions\\ability\\pass_type_action", "PassTypeAction", &Make<PassTypeAction>, 1},  // 19
    {"actions\\ability\\artillery_attack", "ArtilleryAttackAction", &Make<ArtilleryAttackAction>,
     1},                                                                                  // 20
    {"actions\\upgrade\\hold_action", "HoldAction", &Make<HoldAction>, 1},                // 21
    {"actions\\critical\\retreat_action", "RetreatAction", &Make<RetreatAction>, 1},      // 22
    {"actions\\ability\\suppression", "SuppressionAction", &Make<SuppressionAction>, 2},  // 23
    {"actions\\ability\\off_map_artillery", "OffMapArtilleryAction", &Make<OffMapArtilleryAction>,
     1},  // 24
    {"actions\\ability\\animator_set_state", "AnimatorSetStateActionInfo",
     &Make<AnimatorSetStateActionInfo>, 1},  // 25
    {"actions\\ability\\trigger_dca_action", "TriggerDcaActionInfo", &Make<TriggerDcaActionInfo>,
     1},  // 26
    {"actions\\ability\\trigger_dca_action_on_executer", "TriggerDcaActionOnExecuterInfo",
     &Make<TriggerDcaActionOnExecuterInfo>, 1},  // 27
    {"actions\\ability\\spawn_entity", "SpawnEntityActionInfo", &Make<SpawnEntityActionInfo>,
     2},  // 28
    {"actions\\ability\\reveal_area", "RevealAreaActionInfo", &Make<RevealAreaActionInfo>,
     2},                                                                        // 29
    {"actions\\ability\\delay", "DelayActionInfo", &Make<DelayActionInfo>, 1},  // 30
    {"actions\\ability\\animator_set_event", "AnimatorSetEventActionInfo",
     &Make<AnimatorSetEventActionInfo>, 1},  // 31
    {"actions\\ability\\animator_set_action_local", "AnimatorSetActionLocalActionInfo",
     &Make<AnimatorSetActionLocalActionInfo>, 1},  // 32
    {"actions\\ability\\animator_set_action", "AnimatorSetActionActionInfo",
     &Make<AnimatorSetActionActionInfo>, 1},                                                 // 33
    {"actions\\critical\\bullet_hit_action", "BulletHitAction", &Make<BulletHitAction>, 1},  // 34
    {"actions\\upgrade\\garrison_squad_action", "GarrisonSquadAction", &Make<GarrisonSquadAction>,
     1},  // 35
    {"actions\\critical\\apply_deformation_action", "ApplyDeformationAction",
     &Make<ApplyDeformationAction>, 1},                                                      // 36
    {"actions\\critical\\make_wreck_action", "MakeWreckAction", &Make<MakeWreckAction>, 1},  // 37
    {"actions\\ability\\set_crush_mode", "SetCrushModeAbilityAction",
     &Make<SetCrushModeAbilityAction>, 1},  // 38
    {"actions\\ability\\set_retreat_disabled", "SetRetreatDisabledAction",
     &Make<SetRetreatDisabledAction>, 1},                                                     // 39
    {"actions\\ability\\set_formation", "SetFormationAction", &Make<SetFormationAction>, 1},  // 40
    {"actions\\ability\\weapon_direct_hit", "DirectHitWeaponAction", &Make<DirectHitWeaponAction>,
     1},                                                                                      // 41
    {"actions\\ability\\armour_ambush", "ArmourAmbushAction", &Make<ArmourAmbushAction>, 1},  // 42
    {"actions\\critical\\detonate_mine", "DetonateMineActionInfo", &Make<DetonateMineActionInfo>,
     1},                                                                                // 43
    {"actions\\ability\\spawn_squad", "SpawnSquadAction", &Make<SpawnSquadAction>, 2},  // 44
    {"actions\\upgrade\\set_crush_obb", "SetCrushOBBActionInfo", &Make<SetCrushOBBActionInfo>,
     1},  // 45
    {"actions\\ability\\modify_crush_obb", "ModifyCrushOBBActionInfo",
     &Make<ModifyCrushOBBActionInfo>, 1},  // 46
    {"actions\\critical\\game_event_action", "GameEventCriticalActionInfo",
     &Make<GameEventCriticalActionInfo>, 1},  // 47
    {"actions\\ability\\game_event_action", "GameEventAbilityActionInfo",
     &Make<GameEventAbilityActionInfo>, 1},  // 48
    {"actions\\ability\\replacement_squad_action", "ReplacementSquadAction",
     &Make<ReplacementSquadAction>, 1},  // 49
    {"actions\\ability\\reinforcement_action", "ReinforcementAction", &Make<ReinforcementAction>,
     1},  // 50
    {"actions\\upgrade\\retreat_status_action", "RetreatStatusAction", &Make<RetreatStatusAction>,
     1},  // 51
    {"actions\\ability\\override_move_type_action", "OverrideMoveTypeActionInfo",
     &Make<OverrideMoveTypeActionInfo>, 1},  // 52
    {"actions\\critical\\out_of_control_action", "OutOfControlAction", &Make<OutOfControlAction>,
     1},                                                                          // 53
    {"actions\\ability\\rout_action", "RoutAction", &Make<RoutAction>, 2},        // 54
    {"actions\\upgrade\\filter_action", "FilterAction", &Make<FilterAction>, 1},  // 55
    {"actions\\upgrade\\replace_ability_action", "ReplaceAbilityAction",
     &Make<ReplaceAbilityAction>, 2},  // 56
    {"actions\\ability\\stop_ability_action", "StopAbilityAction", &Make<StopAbilityAction>,
     2},  // 57
    {"actions\\upgrade\\replace_squad_action", "ReplaceSquadAction", &Make<ReplaceSquadAction>,
     1},                                                                                       // 58
    {"actions\\upgrade\\swap_entity_action", "SwapEntityAction", &Make<SwapEntityAction>, 1},  // 59
    {"actions\\upgrade\\alter_squad_ui_info_action", "AlterSquadUIInfoAction",
     &Make<AlterSquadUIInfoAction>, 1},  // 60
    {"actions\\ability\\requirement_action", "RequirementAction", &Make<RequirementAction>,
     1},                                                                                       // 61
    {"actions\\ability\\play_speech_action", "PlaySpeechAction", &Make<PlaySpeechAction>, 1},  // 62
    {"actions\\ability\\vesk_function_call", "VeskFunctionCallAction",
     &Make<VeskFunctionCallAction>, 1},  // 63
    {"actions\\ability\\activate_extension_action", "ActivateExtensionAction",
     &Make<ActivateExtensionAction>, 1},  // 64
    {"actions\\ability\\set_transform_action", "SetTransformAction", &Make<SetTransformAction>,
     1},                                                                                      // 65
    {"actions\\ability\\knockback_action", "KnockbackAction", &Make<KnockbackAction>, 1},     // 66
    {"actions\\ability\\jump_action", "JumpAction", &Make<JumpAction>, 1},                    // 67
    {"actions\\ability\\charge_action", "ChargeAction", &Make<ChargeAction>, 1},              // 68
    {"actions\\ability\\damage", "DamageAction", &Make<DamageAction>, 2},                     // 69
    {"actions\\ability\\occupants", "OccupantDamageAction", &Make<OccupantDamageAction>, 1},  // 70
    {"actions\\ability\\hold_slot_action", "HoldSlotAction", &Make<HoldSlotAction>, 1},       // 71
    {"actions\\ability\\fire_and_forget_action", "FireAndForgetActionInfo",
     &Make<FireAndForgetActionInfo>, 1},  // 72
    {"actions\\ability\\convert_to_position_action", "ConvertToPositionActionInfo",
     &Make<ConvertToPositionActionInfo>, 1},  // 73
    {"actions\\ability\\convert_target", "ConvertTargetActionInfo", &Make<ConvertTargetActionInfo>,
     1},  // 74
    {"actions\\ability\\find_open_space_action", "FindOpenSpaceActionInfo",
     &Make<FindOpenSpaceActionInfo>, 1},                                                  // 75
    {"actions\\ability\\repeat_action", "RepeatActionInfo", &Make<RepeatActionInfo>, 1},  // 76
    {"actions\\upgrade\\trigger_kicker_action", "TriggerKickerAction", &Make<TriggerKickerAction>,
     1},  // 77
    {"actions\\wargear\\apply_modifiers", "WargearApplyModifiersAction",
     &Make<WargearApplyModifiersAction>, 1},  // 78
    {"actions\\ability\\modify_energy_action", "ModifyEnergyAction", &Make<ModifyEnergyAction>,
     2},  // 79
    {"actions\\ability\\munition_tracer_switch_action", "MunitionTracerSwitchActionInfo",
     &Make<MunitionTracerSwitchActionInfo>, 1},  // 80
    {"actions\\upgrade\\delete_wargear_action", "DeleteWargearAction", &Make<DeleteWargearAction>,
     1},  // 81
    {"actions\\upgrade\\equip_wargear_action", "EquipWargearAction", &Make<EquipWargearAction>,
     1},  // 82
    {"actions\\ability\\probability_action", "ProbabilityActionInfo", &Make<ProbabilityActionInfo>,
     1},  // 83
    {"actions\\ability\\target_offset_action", "TargetOffsetActionInfo",
     &Make<TargetOffsetActionInfo>, 1},  // 84
    {"actions\\ability\\invulnerable_action", "SetInvulnerabilityAction",
     &Make<SetInvulnerabilityAction>, 1},  // 85
    {"actions\\ability\\grant_experience_action", "GrantExperienceAction",
     &Make<GrantExperienceAction>, 1},  // 86
    {"actions\\ability\\grant_bonus_attribute_points_action", "GrantBonusAttributePointsAction",
     &Make<GrantBonusAttributePointsAction>, 1},  // 87
    {"actions\\upgrade\\grant_remove_upgrade", "GrantRemoveUpgradeAction",
     &Make<GrantRemoveUpgradeAction>, 1},                                                 // 88
    {"actions\\ability\\taunt_action", "TauntActionInfo", &Make<TauntActionInfo>, 1},     // 89
    {"actions\\critical\\gib_death_action", "GibDeathAction", &Make<GibDeathAction>, 1},  // 90
    {"actions\\ability\\enable_moving_firing_action", "EnableFiringMovingActionInfo",
     &Make<EnableFiringMovingActionInfo>, 1},  // 91
    {"actions\\ability\\enable_obstacle_jumping_action", "EnableObstacleJumpingActionInfo",
     &Make<EnableObstacleJumpingActionInfo>, 1},  // 92
    {"actions\\ability\\set_pathfinding_plane_action", "SetPathfindingPlaneActionInfo",
     &Make<SetPathfindingPlaneActionInfo>, 1},  // 93
    {"actions\\ability\\set_charge_range_action", "SetChargeRangeActionInfo",
     &Make<SetChargeRangeActionInfo>, 1},  // 94
    {"actions\\ability\\scale_simbox_action", "ScaleSimboxActionInfo", &Make<ScaleSimboxActionInfo>,
     1},  // 95
    {"actions\\ability\\change_ownership_action", "ChangeOwnershipAction",
     &Make<ChangeOwnershipAction>, 1},  // 96
    {"actions\\ability\\add_weapon_on_hit_action", "AddWeaponOnHitActionInfo",
     &Make<AddWeaponOnHitActionInfo>, 1},  // 97
    {"actions\\ability\\add_health_on_death_action", "AddHealthOnDeathActionInfo",
     &Make<AddHealthOnDeathActionInfo>, 1},  // 98
    {"actions\\ability\\special_attack_action", "SpecialAttackAction", &Make<SpecialAttackAction>,
     1},  // 99
    {"actions\\ability\\disable_object_cover_action", "DisableObjectCoverInfo",
     &Make<DisableObjectCoverInfo>, 1},  // 100
    {"actions\\ability\\spawn_tunnel", "SpawnTunnelActionInfo", &Make<SpawnTunnelActionInfo>,
     1},                                                                                // 101
    {"actions\\ability\\teleport_action", "TeleportAction", &Make<TeleportAction>, 1},  // 102
    {"actions\\speech\\speech_warning_action", "SpeechWarningAction", &Make<SpeechWarningAction>,
     1},  // 103
    {"actions\\speech\\speech_expression_action", "SpeechExpressionAction",
     &Make<SpeechExpressionAction>, 1},  // 104
    {"actions\\speech\\speech_vehicle_action", "SpeechVehicleAction", &Make<SpeechVehicleAction>,
     1},  // 105
    {"actions\\ability\\validation_action", "ValidationActionInfo", &Make<ValidationActionInfo>,
     1},                                                                                   // 106
    {"actions\\ability\\on_self_action", "OnSelfActionInfo", &Make<OnSelfActionInfo>, 1},  // 107
    {"actions\\ability\\set_sim_var_action", "SetSimVarActionInfo", &Make<SetSimVarActionInfo>,
     1},  // 108
    {"actions\\upgrade\\set_direct_fire_bag", "SetDirectFireBagAction",
     &Make<SetDirectFireBagAction>, 1},                                              // 109
    {"actions\\ability\\timed_action", "TimedAction", &Make<TimedAction>, 1},        // 110
    {"actions\\ability\\worship_action", "WorshipAction", &Make<WorshipAction>, 1},  // 111
    {"actions\\ability\\random_list_action", "RandomListActionInfo", &Make<RandomListActionInfo>,
     1},  // 112
    {"actions\\ability\\generate_wargear_drop_action", "GenerateWargearDropAction",
     &Make<GenerateWargearDropAction>, 1},                                                  // 113
    {"actions\\ability\\go_beserk_action", "GoBeserkAction", &Make<GoBeserkAction>, 1},     // 114
    {"actions\\ability\\set_stance_action", "SetStanceAction", &Make<SetStanceAction>, 2},  // 115
    {"actions\\functional\\action_environment", "EnvironmentAction", &Make<EnvironmentAction>,
     1},  // 116
    {"actions\\functional\\executors\\call_actions_with_target", "FunctionalActions::CallAction",
     &Make<FunctionalActions::CallAction>, 1},  // 117
    {"actions\\functional\\executors\\call_instance", "FunctionalActions::CallInstance",
     &Make<FunctionalActions::CallInstance>, 1},  // 118
    {"actions\\functional\\executors\\call_sequential", "FunctionalActions::CallSequential",
     &Make<FunctionalActions::CallSequential>, 1},  // 119
    {"actions\\functional\\executors\\if_then_else", "FunctionalActions::IfThenElse",
     &Make<FunctionalActions::IfThenElse>, 1},  // 120
    {"actions\\functional\\executors\\for_each", "FunctionalActions::ForEach",
     &Make<FunctionalActions::ForEach>, 1},  // 121
    {"actions\\functional\\actions\\misc\\apply_modifiers",
     "FunctionalActions::ApplyModifiersAction", &Make<FunctionalActions::ApplyModifiersAction>,
     2},  // 122
    {"actions\\functional\\actions\\misc\\change_owner", "FunctionalActions::ChangeOwnerAction",
     &Make<FunctionalActions::ChangeOwnerAction>, 2},  // 123
    {"actions\\functional\\actions\\misc\\remove_target", "FunctionalActions::RemoveTargetAction",
     &Make<FunctionalActions::RemoveTargetAction>, 2},  // 124
    {"actions\\functional\\actions\\misc\\set_sim_variable",
     "FunctionalActions::SetSimVariableAction", &Make<FunctionalActions::SetSimVariableAction>,
     2},  // 125
    {"actions\\functional\\actions\\misc\\set_team_colour",
     "FunctionalActions::SetTeamColourAction", &Make<FunctionalActions::SetTeamColourAction>,
     2},  // 126
    {"actions\\functional\\actions\\movement\\teleport", "FunctionalActions::TeleportTargetAction",
     &Make<FunctionalActions::TeleportTargetAction>, 1},  // 127
    {"actions\\functional\\actions\\strength\\damage", "FunctionalActions::DamageTargetAction",
     &Make<FunctionalActions::DamageTargetAction>, 1},  // 128
    {"actions\\functional\\actions\\strength\\heal", "FunctionalActions::HealTargetAction",
     &Make<FunctionalActions::HealTargetAction>, 1},  // 129
    {"actions\\functional\\actions\\strength\\charge_energy",
     "FunctionalActions::ChangeEnergyTargetAction",
     &Make<FunctionalActions::ChangeEnergyTargetAction>, 1},  // 130
    {"actions\\functional\\actions\\tactical\\force_target",
     "FunctionalActions::ForcedTargetAction", &Make<FunctionalActions::ForcedTargetAction>,
     1},  // 131
};
// Taken from the array itself, so the key array and both index loops follow the table when a row
// is added or removed.
constexpr size_t kRowCount = std::size(kRows);
// Stops the build when the number of rows changes without this figure being changed too, which
// catches a row lost or doubled in an edit. It checks the count alone: one row put in place of
// another still passes.
static_assert(kRowCount == 131);

// Brings table paths and requested paths to one form, so that Actions\Ability\Delay and
// actions\ability\delay give the same key. Only letter case is changed: slashes, spaces and
// extensions stay as they are, so actions/ability/delay with forward slashes remains a different
// name. An empty view gives an empty string.
std::string Lowered(std::string_view text)
{
    // A copy is needed because a string_view gives read-only access to text it does not own. The
    // copy already has the right length, so the transform below can write over it in place.
    std::string lowered(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a byte above 127 would become where char is signed. Byte 0xE9, for instance,
    // arrives as 233 and not as -23. What happens to such a byte depends on the C locale; in the
    // default one only A to Z change.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// The table's own dictionary and the key of each row, filled once on first use.
struct TableKeys
{
    // Runs from the static in Keys and is the only code here that adds names to the dictionary.
    // Afterwards the object is reached through a const reference alone, so the pairing of keys and
    // rows made here holds for the rest of the program.
    TableKeys()
    {
        // The shared index is the link between the two arrays: keys[i] belongs to kRows[i], and
        // Find depends on this to get from a key back to its row.
        for (size_t i = 0; i < kRowCount; ++i)
        {
            // The paths in the table are already lower case, so lowering leaves them as they are;
            // it keeps a later row with capitals findable, since Find lowers its argument as well.
            // Two rows with equal lowered paths would share one key, and Find would then return
            // the earlier one.
            keys[i] = dictionary.GetKey(Lowered(kRows[i].path));
        }
    }
    // An instance of its own, apart from the process-wide Dictionary whose keys the splat texture
    // walk collects. Its keys are compared only with each other and should not be passed to code
    // that expects keys of another instance.
    Dictionary dictionary;
    // Has the length of kRows by its type. The braces value-initialise the keys before the
    // constructor body assigns them.
    std::array<Dictionary::Key, kRowCount> keys{};
};

// Find and GetDictionarySize both reach the keys through here, so whichever is called first pays
// for building the 131 entries and later calls get the same object.
const TableKeys& Keys()
{
    // A function-local static is built on the first pass, by one thread while others wait, as the
    // language guarantees. Callers therefore need not care about the order in which static objects
    // of different source files are initialised: kRows is a constant expression and is ready even
    // then. Should the constructor throw, the next call tries again.
    static const TableKeys keys;
    return keys;
}
}  // namespace

// Lists the rows in table order without touching the keys, so a call does not build the
// dictionary. The span points at static storage, stays valid for the life of the program and
// leaves the caller nothing to free.
std::span<const ActionTemplateRow> ActionTemplateTable::GetRows()
{
    return kRows;
}

// Turns a path into its row in two steps: the dictionary turns the text into a key, and a scan of
// the key array turns the key into an index. Letter case is ignored. For Actions\Ability\Delay the
// lowered text gives the key stored at keys[29], and the result is the address of kRows[29], the
// DelayActionInfo row. The pointer refers to the constant table, so callers may keep it but must
// not delete it. Null means that no row has the path.
const ActionTemplateRow* ActionTemplateTable::Find(std::string_view path)
{
    // An empty path is answered before the keys are fetched, so it costs no dictionary
    // construction and does not depend on how the dictionary treats empty text.
    if (path.empty())
    {
        return nullptr;
    }
    const TableKeys& table = Keys();
    // Filled in by FindKey; its value is used only after that call has returned true.
    Dictionary::Key key;
    // FindKey reports whether the name is present, so a path that belongs to no row leaves here
    // with null and the scan is skipped. Lowered returns a temporary string, which lives until the
    // end of this condition and so outlasts the call.
    if (!table.dictionary.FindKey(Lowered(path), key))
    {
        return nullptr;
    }
    // The dictionary gives a key but no row index, so the index is searched for here, with at most
    // 131 key comparisons. A match on row 1 takes a single comparison, a match on row 131 takes
    // all of them.
    for (size_t i = 0; i < kRowCount; ++i)
    {
        if (table.keys[i] == key)
        {
            return &kRows[i];
        }
    }
    // The names this file puts in the dictionary all come from rows, so a key found above is
    // expected to match in the loop. This return covers a key that belongs to no row and gives the
    // same answer as an unknown path.
    return nullptr;
}

// Builds a new object on each call and passes ownership to the caller; nothing is shared or
// cached. The create pointer of the row is called without a test, so it must not be null. This
// holds for rows obtained from GetRows and Find, where each one names an instance of Make.
std::unique_ptr<ActionInfo> ActionTemplateTable::Create(const ActionTemplateRow& row)
{
    return row.create();
}

// Finds and creates in one call. The result is null for an empty or unknown path, so callers have
// to test it before use. With a row already at hand, the other overload avoids a second search.
std::unique_ptr<ActionInfo> ActionTemplateTable::Create(std::string_view path)
{
    const ActionTemplateRow* row = Find(path);
    // The row is dereferenced only when it was found. Passing a row and not a path selects the
    // other overload, so the call does not come back to this one.
    return row != nullptr ? Create(*row) : nullptr;
}

// Counts the names in the table's own dictionary, not in the process-wide one. The call builds the
// keys if nothing has done so yet, so the first use carries that cost.
size_t ActionTemplateTable::GetDictionarySize()
{
    return Keys().dictionary.GetCount();
}

// Hands one creator per row to the ActionInfoRegistry, in table order. No description is created
// during the loop; that waits until a creator is called. The table's dictionary is not needed for
// this and is not built. The method keeps no record of having run, so a second call passes all 131
// rows to the registry again.
void ActionTemplateTable::RegisterAll()
{
    for (const ActionTemplateRow& row : kRows)
    {
        // Points at the element in the constant array, which has static lifetime. This depends on
        // the loop variable being a reference: with a copy of the row, the pointer would dangle
        // after each pass.
        const ActionTemplateRow* entry = &row;
        // The path goes over as written in the table, without Lowered, so how a name is matched
        // there is up to the registry and not to Find. The lambda captures the pointer by value
        // and therefore needs nothing from this stack frame when it is called later.
        ActionInfoRegistry::RegisterCreator(row.path, [entry] { return Create(*entry); });
    }
}
