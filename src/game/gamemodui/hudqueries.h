#pragma once

// Small questions the HUD, its panels and the front end's screens ask alike: which team colour
// paints a unit or a player, from whose side an observer looks, whether a team has a
// headquarters or a hero. The team colour of a colour code: 0 local, 1 ally, 2 enemy,
// 3 neutral, 4 to 9 the free-for-all teams 0 to 5. The colours are the UI tuning's
// "team_colours" block; without a loaded tuning its defaults.
//
// The match is the process's: the world (ModWorld::Instance), its set-up (ModSetup::Instance)
// and the network manager's match description. Without them every answer is the neutral or
// empty one. Relationships are those of ModAlliance (0 undefined, 1 enemy, 2 ally,
// 3 neutral). Main thread.

#include <cstddef>
#include <cstdint>
#include <span>

class Entity;
class LocString;
class Player;
class PropertyBagGroup;
class Squad;
class UIEntity;
class UIPlayer;
class World;

namespace ModTuning
{
class UIInfo;
}

namespace HUDQueries
{
enum ColourCode : int32_t
{
    Colour_Local = 0,
    Colour_Ally = 1,
    Colour_Enemy = 2,
    Colour_Neutral = 3,
    Colour_Team0 = 4,  // to Colour_Team0 + 5
};

// Relationships and the observer's side
// With both players their relationship; with the owner alone its relationship to team zero;
// otherwise undefined.
int32_t GetPlayerRelationship(const Player* owner, const Player* viewer);
// The local user's slot in the online match description: 0 outside multiplayer game types,
// without a match or without a local profile; the number of slots when no slot holds the user.
int32_t GetLocalMatchSlotIndex();
// Whether an observer sits on the second side (slots above 3).
bool IsObserverOnSecondSide();
// The player's relationship to team zero seen from the observer's side: ally and enemy
// exchanged for an observer of the second side; undefined without a player.
int32_t GetObserverRelationship(const Player* player);
// 0 when the game team of the player (by id) is the observer's side (1 for the second side,
// else 0), 2 for another team, 3 without a player.
int32_t GetObserverSideColourCode(const Player* player);
// The most players any game team 0 to 7 has (0 without players).
int32_t GetLargestTeamSize();

// Relationships of mirrored players (records of the in-game UI): undefined without an owner;
// with a viewer the alliance's relationship of their ids; otherwise by the owner's game team
// (team 0 ally, team 1 enemy, any other neutral).
int32_t GetRelationshipCode(const UIPlayer* owner, const UIPlayer* viewer);
// GetObserverSideColourCode of the record's player.
int32_t GetObserverSideColourCode(const UIPlayer* player);

// Colour codes and colours
// The colour code of a mirrored entity: the owner defaults to the entity's; one's own entity
// is 1 when it is controllable, else 0.
int32_t GetUIEntityColourCode(const UIPlayer* owner, const UIPlayer* viewer,
                              const UIEntity& entity);
// The colour code of a relationship: enemy, ally (local without a viewer), else neutral.
int32_t ColourCodeOfRelationship(int32_t relationship, bool withViewer);
// The colour code of an entity for the viewer (null: the observer).
int32_t GetEntityColourCode(const Player* viewer, const Entity& entity);
// Colours (0xAARRGGBB) of the "taskbar", "healthbar" and "map" groups for an owner seen by a
// viewer; either may be null.
uint32_t GetTaskbarColour(const Player* owner, const Player* viewer);
uint32_t GetHealthbarColour(const Player* owner, const Player* viewer);
uint32_t GetMapColour(const Player* owner, const Player* viewer);
// The same of a given tuning (null: the defaults) for the group kTaskbar, kHealthbar or kMap
// of ModTuning::UIInfo (any other group follows the taskbar's rules).
uint32_t GetGroupColour(const ModTuning::UIInfo* tuning, size_t group, const Player* owner,
                        const Player* viewer);
// The colour (0xAARRGGBB) of a code in the "ui" group; codes outside 0 to 9 give neutral.
uint32_t GetUIColourByCode(int32_t code);
// The same in the "map" group.
uint32_t GetMapColourByCode(int32_t code);
// Of a given tuning (null: the defaults); `group` is a ModTuning::UIInfo colour set index.
uint32_t GetColourByCode(const ModTuning::UIInfo* tuning, size_t group, int32_t code);
// The colour of a set entry (local, enemy, ally, neutral, team0 to team5) of a group.
uint32_t GetColourByEntry(const ModTuning::UIInfo* tuning, size_t group, size_t entry);

// Replay vision
// What the replay's vision choice makes of an entity. The choice is the playback panel's
// vision selector (0 or 1: the vision of that game team, 2: everything shadowed and hostile,
// 3: nothing shadowed) and whether the HUD's observer panel is in observer mode.
struct ReplayVisionChoice
{
    int32_t selector = 0;
    bool observerMode = false;
};
struct ReplayVision
{
    bool shadowed = false;
    bool hostile = false;
};
// Neither without a choice (no playback panel) or without an owner of the entity.
ReplayVision GetReplayVisionState(const UIEntity& entity, const ReplayVisionChoice* choice,
                                  const Player* localPlayer);

// Headquarters, heroes and commanders
// Spawned, alive and of a headquarters type.
bool IsHQEntity(const Entity* entity);
const Entity* FindHQEntity(std::span<const Entity* const> group);
// The id of the player's headquarters; with `teamWide` the first headquarters among the
// players of its game team still in the game (in player order). Entity::InvalidID when none.
uint32_t FindHQEntityId(const Player* player, bool teamWide);
// The match set-up's game type bits (0 without a set-up), and whether they name a campaign
// (2, 8) or a survival game (32, 64).
int32_t GetSetupGameType();
bool IsSetupCampaignGame();
bool IsSetupSurvivalGame();
// A replay plays (the set-up's playback flag or game type 2048): the HUD watches rather than
// plays.
bool IsWatchingReplay();
// Whether a member of the squad is of the unit type "hero".
bool SquadHasHero(const Squad* squad);
const Squad* FindHeroSquad(std::span<const Squad* const> group);
// The local player's hero squad (the survival game's hero): the squad of the first hero of the
// match's hero list (ascending id) that the world has, that the player owns and that belongs
// to a squad the world still has with at least one member. The hero itself may be down or
// inside a hold. Null without a world, a player or such a hero. The game type is the caller's
// test. Reads the simulation between steps without logging the reads.
const Squad* FindLocalHeroSquad(const World* world, const Player* localPlayer);
// The name a squad blueprint is shown with: the running campaign's commander name for the
// squad types "force_commander" and "fc_terminator" (when the campaign has one), else the
// "squad_name" of its UI extension. False (the text left alone) without a blueprint or a UI
// extension.
bool GetForceCommanderName(const PropertyBagGroup* squadBlueprint, LocString& out);

// Ground
// The highest ground within `radius` of (x, z), read as the HUD's ground marks read it (the
// terrain with its water and the tops of walkable surfaces): the centre and every height sample
// of the terrain's grid inside the circle, at most kMaxGroundSamplesPerAxis along each axis
// nearest the centre. A radius of 0 or less, or a world without a terrain, gives the centre's
// height; no world gives 0.
constexpr int32_t kMaxGroundSamplesPerAxis = 129;
float GetHighestGroundWithin(const World* world, float x, float z, float radius);

// Steam
// The overlay's page of the player's user when the local user is its friend; otherwise, with
// `offerFriendship`, the relationship service's friendship notification to that user. Nothing
// for a player without an online user or without the relationship service.
void OpenPlayerSteamProfile(const Player* player, bool offerFriendship);
}  // namespace HUDQueries

using HUDQueries::GetMapColourByCode;
using HUDQueries::GetUIColourByCode;
