#pragma once

// The library "modproximity": whether the squads of a group, or the members of a player's
// squads, are near a marker or a position.
//   _Prox_AreSquadsNearMarker(group, marker, all)     each spawned squad's position against
//                                                     Marker_InProximity
//   _Prox_AreSquadsNearPosition(group, position, range, all)
//   _Prox_ArePlayerMembersNearMarker(player, marker, all, includeCamouflaged)
//   _Prox_ArePlayerMembersNearPosition(player, position, range, all, includeCamouflaged)
// With all, false at the first member that is not near (so true for none); without, true at
// the first that is. Distances are three-dimensional; a player's members are the entities of
// its squads in squad id order, and a range <= 0 is never near. The player forms leave out
// members whose camouflage is activated unless includeCamouflaged is true.

#include "engine/velloc/lualibrary.h"

class LuaModProximity : public LuaLibrary
{
public:
    static constexpr const char* kName = "modproximity";
    bool Register(Velloc& state) override;
};
