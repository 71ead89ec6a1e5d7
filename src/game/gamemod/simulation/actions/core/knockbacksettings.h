#pragma once

// What a knock-back throws with: the settings of the knockback action, kept apart from the
// action so that blueprint bags can own one (the "domino_knockback" of "knockback_ext") and
// sync-kill records can copy one.
//
//   <actions\ability\knockback_action> { flight_distance = 3, flight_loft = 1,
//       domino_strength = 2, scatter_angle = 30, scatter_flight = 20,   -- degrees, percent
//       levitate = { duration = 0.5, scatter_angle = 0 },
//       knockback_type = "weapon_knockback", crush_type = "passability\land_only",
//       specials = { ignore_pathfinding = false, knock_towards_executer = false } }

#include <cstdint>

class AttributesInterface;

struct KnockbackSettings
{
    // Values of "knockback_type", which KnockbackExtInfo's chances are kept by.
    enum Type : int32_t
    {
        KT_Ability = 0,
        KT_Weapon = 1,
        KT_Domino = 2,
        KT_LightWeapon = 3,
        KT_MediumWeapon = 4,
        KT_Invalid = 5,  // an unknown name: no entity accepts it
    };

    float dominoStrength = 0.0f;
    int32_t levitateTicks = 0;
    float levitateScatter = 0.0f;  // radians
    float flightDistance = 2.0f;
    float flightLoft = 0.4f;
    float scatterAngle = 0.0f;   // radians
    float scatterFlight = 0.0f;  // a fraction
    int32_t type = KT_Ability;
    int32_t crushPassType = -1;  // the blueprint id of a passability type; -1 for none
    bool knockTowardsExecuter = false;
    bool ignorePathfinding = false;
};

// The settings of a knock-back built by code: the fields' defaults with the crush pass type
// of "passability\land_only" (-1 when that blueprint does not exist).
KnockbackSettings MakeDefaultKnockbackSettings();
// Reads the current node; every value missing is 0 (a flight distance above 0 without a loft
// gets the loft 0.1). Bad values warn (naming the blueprint and key) and keep their defaults.
void LoadKnockbackSettings(AttributesInterface& attributes, KnockbackSettings& settings);
// "ability_knockback" ... "medium_weapon_knockback" ignoring case; any other name warns
// "Loading error knockback type, bad type name %s" on the blueprint and gives KT_Invalid.
int32_t KnockbackTypeFromName(const char* name, const AttributesInterface& attributes);
