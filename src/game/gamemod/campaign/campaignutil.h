#pragma once

// Small stateless helpers shared by the campaign records, the War Room and the campaign Lua
// libraries: the two players of a co-operative campaign, texts and images derived from
// blueprints and races, blueprint lookups, a Lua key read as a localised string, one sync-check
// entry for a name, and the levelling queries of campaign squads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaigntext.h"

class AttributePoints;
class AttributesInterface;
class CampaignDescription;
class CampaignNetwork;
class CampaignSquad;
class CampaignState;
class CRCBlock;
class LevelXPTable;
class PropertyBagGroup;
class RaceBag;
class Velloc;

// Co-operative identity. Role 0 is this machine's player, role 1 the partner; in a match
// (the match service reports one) the host's player is match player 0.
// The name of the role's match player; offline, role 0 is the signed-in account's name (empty
// while the account service names nobody) and any other role the empty text.
void GetCoopPlayerName(LocString& out, int32_t role);
// The user id of the role's match slot (0 when the match has no such slot); offline, the
// signed-in account's id (0 when nobody is signed in).
uint64_t GetCoopPlayerId(int32_t role);
// The squad owner value of the role (1 host, 2 client): with a valid campaign network id role
// 0 is this machine's side and role 1 the other (other roles 1); otherwise role 0 gives 1 and
// every other role 2.
int32_t GetCoopOwnerValue(int32_t role, const CampaignNetwork* network);

// Blueprints and texts
// The race bag of "racebps\" + the race name; null when there is no such blueprint.
const RaceBag* FindRaceBagByName(const char* raceName);
// "data:ui/textures/generic/bridge/planet/race_<race name>", cut to 255 characters.
void BuildPlanetRaceImagePath(CampaignText& out, const char* raceName);
// The type text of a reward: wargear (localised 9041938), an upgrade's type text, otherwise
// the squad type text of the blueprint's squad UI extension; empty for none.
void GetRewardTypeText(LocString& out, const PropertyBagGroup* blueprint);
// The blueprints named by the list property of the current table, in index order; empty and
// unknown names are skipped. The output is emptied first.
void ReadBlueprintListProperty(AttributesInterface& attributes, const char* property,
                               std::vector<const PropertyBagGroup*>& out);
// The localised string of the int under the key of the current table; false (and the empty
// text) when the key holds no int.
bool GetLocStringByKey(const char* key, const Velloc& state, LocString& out);
// The localised string 38074.
void GetLocString38074(LocString& out);

// Checksum: an entry keyed by the name holding the CRC-32 of its characters; a null or empty
// name gives the entry "NULL" holding the int 0.
void AddNameToChecksum(const char* name, CRCBlock& block);

// The key of a race in the campaign tuning's tables: its blueprint's file name after the last
// folder separator; empty without a race.
std::string_view GetCampaignRaceKey(const PropertyBagGroup* race);
// Checksum: an entry keyed by the text itself holding the CRC-32 of its characters (0 for an
// empty or null text).
void AddStringCRCEntry(const char* text, CRCBlock& block);

// Levelling
// An expansion campaign is one whose description enables the army builder; a null
// description is none.
bool IsExpansionCampaign(const CampaignDescription* description);
// Whether the campaign manager's current state is of an expansion campaign; false without a
// manager or a current state. The campaign manager installs it as the match's expansion
// campaign test (IsExpansionCampaignGame).
bool IsLoadedCampaignExpansion();
// The experience table of campaign squads: the leveling tuning's expansion-campaign table for
// an expansion campaign, else its campaign table; null without the leveling tuning.
const LevelXPTable* GetCampaignLevelTable(const CampaignDescription* description);
const LevelXPTable* GetCampaignLevelTable(bool armyBuilder);
// Army categories: "tank", "elite", "heavy_weapons", "infantry", "medium", "walker", "global",
// "specialist" give 0..7 without regard to case; -1 for any other name.
int32_t ParseArmyCategory(std::string_view name);
// Appends the upgrades of the effective blueprint's squad leveling extension whose
// requirements the squad meets (usage requirements, every kind); with a counter, adds the
// campaign tuning's accessory-slot modifier of each of them to it.
void CollectLevelUpgrades(const PropertyBagGroup* effective, const PropertyBagGroup* own,
                          int32_t level, const AttributePoints& points, int32_t* slotCounter,
                          std::vector<const PropertyBagGroup*>& out,
                          const std::vector<const PropertyBagGroup*>& leaderWeapons,
                          const std::vector<const PropertyBagGroup*>& equippedItems);

// Army-builder unlocks
// What a reward blueprint unlocks in a campaign with the army builder. The outputs that are
// given are filled when something is found: the name, description and type texts point into
// the blueprint data; the icon path is at most 511 characters.
struct ArmyBuilderUnlockInfo
{
    const LocString** name = nullptr;
    const LocString** description = nullptr;
    const LocString** type = nullptr;
    std::string* iconPath = nullptr;
    const PropertyBagGroup* reward = nullptr;
};
// What the army of a campaign is made of: the army headquarters blueprint, the campaign race
// and the effective blueprint of the campaign's first squad.
struct ArmyBuilderArmy
{
    const PropertyBagGroup* headquarters = nullptr;
    const PropertyBagGroup* race = nullptr;
    const PropertyBagGroup* firstSquad = nullptr;
};
enum ArmyBuilderUnlockKind : int32_t
{
    kArmyUnlockNothing = 0,
    kArmyUnlockSquad = 1,
    kArmyUnlockSquadUpgrade = 2,
    kArmyUnlockAbility = 3,
};
namespace CampaignUtil
{
// The first thing the reward unlocks, in order: a squad of the army (the squads of the
// spawner the headquarters' starting marker gives the race), else an upgrade of one of those
// squads, else an army-builder ability of the first squad's first unit. A requirement list
// counts as unlocked when it is not empty, fails without the reward and passes with it. A
// squad without requirements ends the search. Nothing found (with an army to search) is a
// content message. The form without an army uses the current campaign's.
int32_t GetArmyBuilderUnlockedData(const ArmyBuilderUnlockInfo& info, const ArmyBuilderArmy& army);
int32_t GetArmyBuilderUnlockedData(const ArmyBuilderUnlockInfo& info, const CampaignState& state);
int32_t GetArmyBuilderUnlockedData(const ArmyBuilderUnlockInfo& info);
}  // namespace CampaignUtil
// ---- War Room: the army builder strip
// One squad or upgrade of the army builder: its place (the squad UI extension's group position
// 1..8 for a squad, the upgrade bag's 1..3 for an upgrade), its texts and icon (a squad's is
// "<texture folder>icon_squads/<icon name>") and whether the campaign has it unlocked.
struct ArmyBuilderEntry
{
    const PropertyBagGroup* group = nullptr;
    int32_t position = 0;
    bool unlocked = false;
    const LocString* name = nullptr;
    const LocString* help = nullptr;
    const LocString* extra = nullptr;
    std::string icon;
};
// A squad is unlocked when the campaign's player upgrades meet its requirements (none count
// as met); its upgrades are those with a requirement list and a place.
struct ArmyBuilderSquadEntry : ArmyBuilderEntry
{
    std::vector<ArmyBuilderEntry> upgrades;
};
// The squads of the campaign's army (the spawner its headquarters' starting marker gives the
// campaign's race) that have a place, in the spawner's order. An upgrade is unlocked when its
// squad is and its requirements of the player's scope pass. `allUnlocked` tells whether every
// listed squad is unlocked (also those without a place).
std::vector<ArmyBuilderSquadEntry> CollectArmyBuilderSquads(const CampaignState& state,
                                                            bool& allUnlocked);
// The upgrade named by the first upgrade requirement of the player's scope in the squad's
// requirement list or, for an upgrade group, in its upgrade bag's; null when there is none.
const PropertyBagGroup* FindArmyBuilderRequiredUpgrade(const PropertyBagGroup* group);

// Appends the player upgrades (owner type player) of the squad's effective blueprint, its
// squad upgrades and then its leveling upgrades, whose requirements of every reason the squad
// meets with its level upgrades counted as done.
void CollectSquadUnlockedUpgrades(std::vector<const PropertyBagGroup*>& out,
                                  const CampaignSquad& squad);
// True when the campaign's player upgrades hold a blueprint of the id; false without a
// campaign.
bool HasPlayerUpgradeId(const CampaignState* campaign, uint32_t id);
