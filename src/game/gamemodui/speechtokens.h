#pragma once

// Speech tokens that describe a situation to the speech file selector: how far a target is
// from a squad, from which side an attacker comes, and how two players stand to each other.
// Each answers a code list (speechcodelist.h), most specific first.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

class ModAlliance;
class Player;
class Squad;
class Target;

// "ass" for no squad and for targets of no position (none, gone, a direction). Otherwise by the
// planar distance d between target and squad: "asc" then "ass" when d is at most `close`,
// "asf" then "ass" when d is beyond `far`, else "ass" (squared distances against squared
// bounds).
SpeechCodeList GetSpeechDistanceToken(const Target& target, const Squad* squad, float close,
                                      float far);
// The side of the squad the attacker is on, by the planar angle between the squad's heading
// and the direction to the attacker: within 30 degrees "fnt", within 45 degrees of straight
// behind "bck", else "rig" or "lef".
SpeechCodeList GetSpeechDirectionToken(const Math::Vector3f& attacker,
                                       const Math::Vector3f& heading,
                                       const Math::Vector3f& squadPosition);
// How the ticker stands for a team with `mine` against the other team's `other`: behind, "atw"
// when `mine` is below 25, "wsl" when other / mine is at most 1.3, else "win"; ahead, "atl"
// when `other` is below 25, "lsl" when mine / other is at most 1.3, else "los"; equal, no code.
SpeechCodeList GetSpeechWinLossToken(int32_t mine, int32_t other);
// "own" for the same player; else enemies "nno", allies "yes", anything else (a missing player
// included) "neu".
SpeechCodeList GetSpeechRelationToken(const ModAlliance& alliance, const Player* a,
                                      const Player* b);
