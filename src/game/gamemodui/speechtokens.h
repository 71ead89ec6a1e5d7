#pragma once

// Speech tokens that describe a situation to the speech file selector: how far a target is
// from a squad, from which side an attacker comes, and how two players stand to each other.
// Each answers a code list (speechcodelist.h), most specific first.

#include <cstdint>
#include <string>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

class Entity;
class ModAlliance;
class Player;
class PropertyBagGroup;
class RaceBag;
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
// when `mine` is below 25, "wsl" when the whole quotient other / mine is at most 1.3 (that is,
// 1), else "win"; ahead, "atl" when `other` is below 25, "lsl" when the whole quotient
// mine / other is at most 1.3, else "los"; equal, no code.
SpeechCodeList GetSpeechWinLossToken(int32_t mine, int32_t other);
// "own" for the same player; else enemies "nno", allies "yes", anything else (a missing player
// included) "neu".
SpeechCodeList GetSpeechRelationToken(const ModAlliance& alliance, const Player* a,
                                      const Player* b);

// A one-code list of a literal code ("ass", "com"...).
SpeechCodeList SpeechLiteral(const char* text);
// The code as text (empty for the empty code).
std::string SpeechCodeText(int32_t code);
// The entity's blueprint has mine data; structure data ("structure_ext").
bool IsEntityMine(const Entity* entity);
bool IsSpeechStructure(const Entity* entity);

// Unit codes: the code of the weapon in use (speechcodes.h) followed by the squad's or the
// entity's blueprint speech code ("squad_ui_ext" / "ui_ext"); empty for null. A speaker's codes are
// its squad's when it has one, else its own.
SpeechCodeList GetSquadSpeechCodes(const Squad* squad);
SpeechCodeList GetEntitySpeechCodes(const Entity* entity);
SpeechCodeList GetEntitySquadSpeechCodes(const Entity* entity);
SpeechCodeList GetSpeakerSpeechCodes(const Entity* entity);
// Entity target: its entity codes; squad target: its squad codes; otherwise empty.
SpeechCodeList GetTargetSpeechCodes(const Target& target);
// The first code of the squad's speaker lists (primary: speaker-specific, secondary:
// speaker-generic), the override named after its player's race when the blueprint has one;
// -1 without one.
int32_t GetSquadPrimarySpeechCode(const Squad* squad);
int32_t GetSquadSecondarySpeechCode(const Squad* squad);
// Blueprint codes: an entity blueprint's "ui_ext" code, an upgrade's or an ability's code.
SpeechCodeList GetBlueprintSpeechCode(const PropertyBagGroup* blueprint);
SpeechCodeList GetUpgradeSpeechCode(const PropertyBagGroup* upgrade);
SpeechCodeList GetAbilitySpeechCode(const PropertyBagGroup* ability);
// The ability's code as the squad speaks it: an ability of the members as the first member
// speaks it (GetEntityAbilitySpeechCode); for a toggled ability of the squad with a
// two-character code and a squad ability container, that code followed by "0" while the
// ability is active (the order switches it off) and "1" otherwise, no record of it included;
// otherwise the ability's code. Empty for a null squad or ability.
SpeechCodeList GetSquadAbilitySpeechCode(const Squad* squad, const PropertyBagGroup* ability);
// "snn" when the squad has more than one member or the count is above 1, else "inn"; in a
// hold "sgn"/"ign" followed by "ggn" and then "snn"/"inn"; "snn" for null.
SpeechCodeList GetSpeechGroupToken(const Squad* squad, int32_t count);
// Empty for null or a unit without squad; "veh" for a squad with a member without posture and
// structure data; "out" for a unit going down (unconscious); else "die".
SpeechCodeList GetSpeechFateToken(const Entity* entity);
// The progress token: "025" up to 0.25, "050" up to 0.5, "075" up to 0.75, else "099".
SpeechCodeList GetSpeechProgressToken(float progress);

// The campaign's progress as idle chatter speaks it: the value times 0.05 gives "075" from
// 0.75, "050" from 0.5, "025" from 0.25, "000" from 0; empty below 0.
SpeechCodeList GetCampaignProgressSpeechToken(float value);
// That token of the loaded campaign (the campaign manager's current state), whose value is
// the vyrmid rating of its current planet; empty without a loaded campaign or current planet.
SpeechCodeList GetCampaignSpeechToken();
// Whether a campaign is loaded whose state is marked complete: the match won is then not
// announced.
bool IsLoadedCampaignComplete();

// "yes" when the squad is held by a hold that is not a structure, else "nno".
SpeechCodeList GetSpeechTransportToken(const Squad* squad);
// "gud" followed by the entity's codes when it (or its squad) sits in a hold or it is a
// structure; otherwise its codes (its squad's for a squad member); empty for null.
SpeechCodeList GetGuardedSpeechCodes(const Entity* entity);
// The nearest entity of a squad of the player within the radius of the position; null when
// none. The squad form takes a position, entity or squad target and gives that entity's squad.
const Entity* FindPlayerSquadMemberNear(uint32_t playerID, const Math::Vector3f& position,
                                        float radius);
const Squad* FindPlayerSquadNear(const Target& target, float radius, uint32_t playerID);

// A living member of another element than the entity's; null when the entity has no element
// record or another living member shares its element.
const Entity* FindFlankMate(const Squad* squad, const Entity* entity);

// The level comparison of a squad and its target: d = (own - target) / (the squad's level
// table entries - 1, as an unsigned count): "mhi" above 0.5, "lhi" above 0, "ema" for even
// levels (and a table of one level), "llo" above -0.25, else "mlo". The squad form answers
// "ema" for no squad, a squad without a living member and targets of no object (none, gone).
SpeechCodeList GetSpeechLevelToken(uint32_t ownLevel, uint32_t targetLevel, size_t tableEntries);
SpeechCodeList GetSpeechLevelToken(const Squad* squad, const Target& target);

// A pick-up is announced unless the wargear is consumable (false for no wargear).
bool IsWargearPickUpAnnounced(const PropertyBagGroup* wargear);

// Cover tokens. The cover an entity gives is named by its "ui_ext" speech "speech_code_cover";
// the cover tuning names no speech class of its cover types, so other cover ("con", "c01",
// "c02") stays empty. A squad held by a structure is in the structure's cover, an entity in its
// squad's; an entity target that is object cover names its own, a squad target its squad's.
SpeechCodeList GetCoverSpeechCode(const Entity* giver);
SpeechCodeList GetSquadCoverToken(const Squad* squad);
SpeechCodeList GetEntityCoverToken(const Entity* entity);
SpeechCodeList GetTargetCoverToken(const Target& target);

// Races: the race blueprint of an entity (its type data, else its owner's race), of a squad
// (its first member's) or of a player; null when none. Their speech codes as code lists.
const PropertyBagGroup* GetEntityRaceGroup(const Entity* entity);
const PropertyBagGroup* GetSquadRaceGroup(const Squad* squad);
const PropertyBagGroup* GetPlayerRaceGroup(const Player* player);
const RaceBag* GetRaceBag(const PropertyBagGroup* race);
SpeechCodeList GetRaceSpeechCode(const PropertyBagGroup* race);
SpeechCodeList GetEntityRaceSpeechCode(const Entity* entity);
SpeechCodeList GetTargetRaceSpeechCode(const Target& target);
