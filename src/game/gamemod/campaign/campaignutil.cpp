/*
 * Answers campaign questions about co-op players, blueprints, unlocks and checksums. The co-op
 * functions turn a role into a name, id or owner number by way of RunningMatch. The army builder
 * functions find an army's squads through ArmySquads and test requirement lists against a
 * PrerequisiteRecord: GetArmyBuilderUnlockedData compares a record without the reward to one with
 * it, while CollectArmyBuilderSquads uses the campaign's own upgrades. Names and descriptions are
 * handed out as pointers into blueprint data, so they are not the caller's to free.
 */
#include "game/gamemod/campaign/campaignutil.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/base/crc.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/prerequisites/upgradeprerequisite.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
constexpr uint32_t kWargearRewardText = 9041938;
constexpr uint32_t kLocString38074 = 38074;
constexpr const char* kRaceFolder = "racebps\\";
constexpr const char* kPlanetRaceImageFolder = "data:ui/textures/generic/bridge/planet/";

// The running match as the match service describes it; null without a network manager, match
// service or match.
const Net::MatchInterface* RunningMatch(Net::MatchInfo& info)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    // The match is returned only when GetMatchInfo succeeded, so callers may read info only after
    // a non-null result.
    return match != nullptr && match->GetMatchInfo(info) ? match : nullptr;
}

// Which match player (0 the host's, 1 the client's) a role is on this machine.
size_t MatchPlayerOfRole(const Net::MatchInterface& match, int32_t role)
{
    // Role 0 is this machine, any other role the partner. On the host, role 0 gives 0 and role 1
    // gives 1; on the client, role 0 gives 1 and role 1 gives 0.
    const bool thisMachine = role == 0;
    return match.IsHost() == thisMachine ? 0 : 1;
}

const Net::UserService* Account()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetUserService() : nullptr;
}
}  // namespace

void GetCoopPlayerName(LocString& out, int32_t role)
{
    out.Clear();
    Net::MatchInfo info;
    if (const Net::MatchInterface* match = RunningMatch(info))
    {
        std::vector<Net::MatchPlayerInfo> members;
        const size_t index = MatchPlayerOfRole(*match, role);
        // The index is checked against the list actually received: with one member listed, index 1
        // leaves the name empty.
        if (match->GetMembers(members) && index < members.size())
        {
            out.SetText(members[index].name);
        }
    }
    // Offline the account service knows the signed-in user only by id, so there is no name to
    // give for role 0 either.
}

uint64_t GetCoopPlayerId(int32_t role)
{
    Net::MatchInfo info;
    if (const Net::MatchInterface* match = RunningMatch(info))
    {
        const size_t index = MatchPlayerOfRole(*match, role);
        // A role whose slot is not in the match info gives 0, not the local user's id.
        return index < info.slots.size() ? info.slots[index].userID : 0;
    }
    // Without a running match the role is not consulted: the account's local user id is given, or
    // 0 without an account service.
    const Net::UserService* account = Account();
    return account != nullptr ? account->GetLocalUserID() : 0;
}

// Maps a role as seen from this machine to an owner number that means the same on both machines: 1
// for the host, 2 for the client. On the client, role 0 therefore gives 2 and role 1 gives 1.
int32_t GetCoopOwnerValue(int32_t role, const CampaignNetwork* network)
{
    constexpr int32_t kOwnerHost = 1;
    constexpr int32_t kOwnerClient = 2;
    // Without a valid network id there is no host to ask about, so role 0 counts as the host and
    // any other role as the client.
    if (!CampaignNetworkHasValidID(network))
    {
        return role == 0 ? kOwnerHost : kOwnerClient;
    }
    Net::MatchInfo info;
    const Net::MatchInterface* match = RunningMatch(info);
    // With a valid id but no running match this machine is taken as the host, so role 0 still
    // gives 1.
    const bool host = match == nullptr || match->IsHost();
    switch (role)
    {
        case 0:
            return host ? kOwnerHost : kOwnerClient;
        case 1:
            return host ? kOwnerClient : kOwnerHost;
        default:
            return kOwnerHost;
    }
}

const RaceBag* FindRaceBagByName(const char* raceName)
{
    // An empty name is refused here because the folder prefix alone would otherwise be looked up.
    if (raceName == nullptr || *raceName == '\0')
    {
        return nullptr;
    }
    CampaignText name{};
    // A race name "abc" is looked up as "racebps\abc"; GetCampaignRaceKey goes the other way, from
    // the path to the last part.
    SetCampaignText(name, std::string(kRaceFolder) + raceName);
    return QueryOfGroupType<RaceBag>(FindCampaignBlueprint(CampaignTextView(name)));
}

void BuildPlanetRaceImagePath(CampaignText& out, const char* raceName)
{
    char path[260];
    // A null race name leaves just the folder and "race_". snprintf bounds the path to 259
    // characters, and SetCampaignText then cuts it to the 255 that the buffer keeps.
    std::snprintf(path, sizeof(path), "%srace_%s", kPlanetRaceImageFolder,
                  raceName != nullptr ? raceName : "");
    SetCampaignText(out, path);
}

// Picks the text by the kind of blueprint: one fixed text for wargear, the help text for an
// upgrade, the squad type for anything else with squad UI data. The text stays empty when none
// applies.
void GetRewardTypeText(LocString& out, const PropertyBagGroup* blueprint)
{
    out.Clear();
    if (blueprint == nullptr)
    {
        return;
    }
    // Both tests must hold; a blueprint of the wargear type without a wargear bag goes on to the
    // squad UI test.
    if (blueprint->GetType() == BGT_Wargear && QueryWargearBag(blueprint) != nullptr)
    {
        out = Localizer::GetString(kWargearRewardText);
    }
    else if (blueprint->GetType() == BGT_Upgrade)
    {
        // An upgrade without a bag ends here with an empty text, because the type test has already
        // ruled out the squad branch.
        if (const UpgradeBag* upgrade = GetUpgradeBagOrNull(blueprint))
        {
            out = upgrade->ui.helpText;
        }
    }
    else if (const SquadUIExtInfo* squadUI = GetSquadUIExtInfoOrNull(blueprint))
    {
        out = squadUI->squadType;
    }
}

// Replaces the content of out with the blueprints named in a list property. Names that cannot be
// read or resolved are skipped, so positions in out need not match positions in the property.
void ReadBlueprintListProperty(AttributesInterface& attributes, const char* property,
                               std::vector<const PropertyBagGroup*>& out)
{
    out.clear();
    attributes.EnterTable(property != nullptr ? property : "");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        // The limit is 255, the same length a CampaignText can keep.
        if (!attributes.GetChildString(i, name, std::tuple_size_v<CampaignText> - 1))
        {
            continue;
        }
        if (const PropertyBagGroup* blueprint = FindCampaignBlueprint(name))
        {
            out.push_back(blueprint);
        }
    }
    // Balances EnterTable above; the loop has no early return, so the attributes are left at the
    // level they were entered from.
    attributes.LeaveTable();
}

// Reads a number under the key and resolves it to a localized text. On a null key or an absent
// number out is cleared, so a text from an earlier use cannot remain.
bool GetLocStringByKey(const char* key, const Velloc& state, LocString& out)
{
    int id = 0;
    if (key == nullptr || !VellocGetInt(state, key, id))
    {
        out.Clear();
        return false;
    }
    out = Localizer::GetString(static_cast<uint32_t>(id));
    return true;
}

void GetLocString38074(LocString& out)
{
    out = Localizer::GetString(kLocString38074);
}

void AddNameToChecksum(const char* name, CRCBlock& block)
{
    if (name == nullptr || *name == '\0')
    {
        // Null and empty names add the same entry, "NULL" with value 0, so a missing name still
        // leaves a mark in the checksum. The static keeps the key after the first lookup.
        static const Dictionary::Key s_null = keyedCRCEntry::s_dictionary.GetKey("NULL");
        AddCRCValue(block, s_null, int32_t{0});
        return;
    }
    AddStringCRCEntry(name, block);
}

void AddStringCRCEntry(const char* text, CRCBlock& block)
{
    const std::string_view view(text != nullptr ? text : "");
    // The text goes in twice: interned as the name of the entry and as a CRC that forms its value.
    // A null text is treated as an empty one.
    const uint32_t crc = CRC32Update(0, view.data(), view.size());
    AddCRCValue(block, InternCRCName(view), crc);
}

bool IsExpansionCampaign(const CampaignDescription* description)
{
    return description != nullptr && description->IsArmyBuilder();
}

bool IsLoadedCampaignExpansion()
{
    const CampaignManager* manager = CampaignManager::Instance();
    const CampaignState* state = manager != nullptr ? manager->GetCurrentState() : nullptr;
    // False when there is no manager, no current state or no campaign record, so callers need no
    // loaded campaign.
    return state != nullptr && IsExpansionCampaign(state->GetCampaignRecord());
}

const LevelXPTable* GetCampaignLevelTable(const CampaignDescription* description)
{
    return GetCampaignLevelTable(IsExpansionCampaign(description));
}

const LevelXPTable* GetCampaignLevelTable(bool armyBuilder)
{
    const ModTuning::LevelingData* leveling = GetLevelingTuningBag();
    if (leveling == nullptr)
    {
        return nullptr;
    }
    // The table belongs to the tuning bag; callers get a pointer into it, or null when the bag is
    // absent.
    return armyBuilder ? &leveling->xp2Campaign.rows : &leveling->campaign.rows;
}

int32_t ParseArmyCategory(std::string_view name)
{
    return ModTuning::CampaignData::ParseArmyBuilderCategory(name);
}

// Appends to out the squad's discretionary upgrades whose requirements pass at the given level and
// attribute points, with the given weapons and items. Existing content of out is kept. If
// slotCounter is given, the accessory slot modifiers of the collected upgrades are added to it.
void CollectLevelUpgrades(const PropertyBagGroup* effective, const PropertyBagGroup* own,
                          int32_t level, const AttributePoints& points, int32_t* slotCounter,
                          std::vector<const PropertyBagGroup*>& out,
                          const std::vector<const PropertyBagGroup*>& leaderWeapons,
                          const std::vector<const PropertyBagGroup*>& equippedItems)
{
    const SquadLevelingExtInfo* leveling =
        effective != nullptr ? QuerySquadLevelingExtInfo(*effective) : nullptr;
    if (leveling == nullptr)
    {
        return;
    }
    PrerequisiteRecord record;
    record.effectiveSquad = effective;
    record.baseSquad = own;
    record.wargear[0] = equippedItems;
    record.level = level;
    record.attributePoints = &points;
    // The discretionary upgrades are all entered as completed before the loop, and the record does
    // not change afterwards, so the outcome for one upgrade does not depend on its place in the
    // list.
    record.completedUpgrades = leveling->discretionaryUpgrades;
    record.weapons = leaderWeapons;
    // The tuning bag is fetched only when there is a counter, so a non-null campaign below also
    // proves that slotCounter can be written.
    const ModTuning::CampaignData* campaign =
        slotCounter != nullptr ? GetCampaignTuningBag() : nullptr;
    for (const PropertyBagGroup* upgrade : leveling->discretionaryUpgrades)
    {
        const UpgradeBag* bag = QueryOfGroupType<UpgradeBag>(upgrade);
        if (bag == nullptr || !CheckPrerequisiteListForRecord(bag->requirements, record, 0,
                                                              Prerequisite::kReasonUsage))
        {
            continue;
        }
        out.push_back(upgrade);
        if (campaign != nullptr)
        {
            // Modifiers add up over the collected upgrades: a counter of 1 with modifiers 1 and 2
            // ends at 4. An upgrade without a modifier leaves it as it is.
            const auto modifier = campaign->upgradeAccessorySlotModifiers.find(upgrade->GetID());
            if (modifier != campaign->upgradeAccessorySlotModifiers.end())
            {
                *slotCounter += modifier->second.value;
            }
        }
    }
}

namespace
{
constexpr size_t kMaxIconPath = 511;

// The requirement list is unlocked by the reward: not empty, failing without it, passing with
// it.
bool UnlockedByReward(const PrerequisiteList& list, const PrerequisiteRecord& before,
                      const PrerequisiteRecord& after)
{
    // With a list that needs only the reward, the first check fails and the second passes, giving
    // true. If another requirement is also unmet, the second check fails and the reward does not
    // count as the unlock.
    return !list.empty() &&
           !CheckPrerequisiteListForRecord(list, before, 0, Prerequisite::kReasonUsage) &&
           CheckPrerequisiteListForRecord(list, after, 0, Prerequisite::kReasonUsage);
}

// Each output pointer is optional and skipped when null. The texts are stored by address, so
// arguments must live in blueprint data and never be temporaries; the icon path is handed over as
// a string of its own.
void FillUnlockInfo(const ArmyBuilderUnlockInfo& info, const LocString& name,
                    const LocString& description, const LocString& type, std::string icon)
{
    if (info.name != nullptr)
    {
        *info.name = &name;
    }
    if (info.description != nullptr)
    {
        *info.description = &description;
    }
    if (info.type != nullptr)
    {
        *info.type = &type;
    }
    if (info.iconPath != nullptr)
    {
        // Cut to at most 511 characters; a shorter path keeps its length because of the min.
        icon.resize(std::min(icon.size(), kMaxIconPath));
        *info.iconPath = std::move(icon);
    }
}

// The squads of the spawner the headquarters' starting marker gives the race; null when any
// link is missing.
const std::vector<const PropertyBagGroup*>* ArmySquads(const ArmyBuilderArmy& army)
{
    const StartingMarkerExtInfo* marker =
        army.headquarters != nullptr ? QueryStartingMarkerExtInfo(*army.headquarters) : nullptr;
    if (marker == nullptr || army.race == nullptr)
    {
        return nullptr;
    }
    for (const StartingMarkerExtInfo::StartingEntitySpawn& spawn : marker->entities)
    {
        // Races are matched by id. The first matching spawn decides: if its entity is null or has
        // no spawner the result is null, and later spawns are not tried.
        if (spawn.race != nullptr && spawn.race->GetID() == army.race->GetID())
        {
            const SpawnerExtInfo* spawner =
                spawn.entity != nullptr ? QuerySpawnerExtInfo(*spawn.entity) : nullptr;
            return spawner != nullptr ? &spawner->squadTable : nullptr;
        }
    }
    return nullptr;
}

// The campaign's army: its description's headquarters, its race and its first squad.
ArmyBuilderArmy ArmyOfCampaign(const CampaignState& state)
{
    // Any of the three parts may stay null here; ArmySquads checks the headquarters and the race
    // before using them.
    ArmyBuilderArmy army;
    const CampaignDescription* description = state.GetCampaignRecord();
    army.headquarters =
        description != nullptr ? FindCampaignBlueprint(description->GetArmyHQ()) : nullptr;
    army.race = state.GetRaceBlueprint();
    // The count is checked first so that GetSquad is not asked for index 0 of an empty campaign.
    const CampaignSquad* first = state.GetSquadCount() > 0 ? state.GetSquad(0) : nullptr;
    army.firstSquad = first != nullptr ? first->GetEffectiveBlueprint() : nullptr;
    return army;
}

// The upgrade's requirements without its upgrade requirements of a scope other than the
// player's.
PrerequisiteList PlayerScopeRequirements(const PrerequisiteList& list)
{
    // Builds a new list but shares the prerequisite objects. Requirements of other kinds are kept
    // whatever they test; if all entries are filtered out, the list is empty and UnlockedByReward
    // gives false for it.
    PrerequisiteList kept;
    for (const std::shared_ptr<const Prerequisite>& prerequisite : list)
    {
        const auto* upgrade = dynamic_cast<const UpgradePrerequisite*>(prerequisite.get());
        if (upgrade == nullptr || upgrade->scope == PrerequisiteOwnerQueries::kScopePlayer)
        {
            kept.push_back(prerequisite);
        }
    }
    return kept;
}
}  // namespace

// Finds the first thing the reward unlocks and returns its kind, with its texts and icon in info.
// Squads are tried in table order, each followed by its own upgrades, so an upgrade of the first
// squad is found before the second squad. Abilities of the first squad's first unit come last.
int32_t CampaignUtil::GetArmyBuilderUnlockedData(const ArmyBuilderUnlockInfo& info,
                                                 const ArmyBuilderArmy& army)
{
    const std::vector<const PropertyBagGroup*>* squads = ArmySquads(army);
    if (squads == nullptr || info.reward == nullptr)
    {
        return kArmyUnlockNothing;
    }
    const AttributePoints noPoints;
    PrerequisiteRecord before;
    before.attributePoints = &noPoints;
    // The two records differ only in the reward, so a list that fails with one and passes with the
    // other owes the change to it. Both point at noPoints, which must therefore outlive the
    // checks.
    PrerequisiteRecord after = before;
    after.completedUpgrades.push_back(info.reward);
    for (const PropertyBagGroup* squad : *squads)
    {
        const SquadPrerequisiteExtInfo* requirements =
            squad != nullptr ? QuerySquadRequirementExtInfo(*squad) : nullptr;
        if (requirements == nullptr)
        {
            return kArmyUnlockNothing;
        }
        if (UnlockedByReward(requirements->requirements, before, after))
        {
            const SquadUIExtInfo* ui = GetSquadUIExtInfoOrNull(squad);
            // A squad without UI data has no texts to give, so the search goes on with its
            // upgrades.
            if (ui != nullptr)
            {
                FillUnlockInfo(info, ui->squadName, ui->ui.helpText, ui->squadType,
                               ui->textureFolder + "icon_squads/" + ui->iconName);
                return kArmyUnlockSquad;
            }
        }
        const SquadUpgradeExtInfo* upgrades = QuerySquadUpgradeExtInfo(*squad);
        if (upgrades == nullptr)
        {
            continue;
        }
        for (const PropertyBagGroup* upgrade : upgrades->upgrades)
        {
            const UpgradeBag* bag = GetUpgradeBagOrNull(upgrade);
            // Upgrade requirements of other scopes are removed first: the record holds just the
            // reward, so such a requirement could otherwise keep the second check from passing.
            if (bag != nullptr &&
                UnlockedByReward(PlayerScopeRequirements(bag->requirements), before, after))
            {
                FillUnlockInfo(info, bag->ui.screenName, bag->ui.briefText, bag->ui.helpText,
                               bag->iconFilePath);
                return kArmyUnlockSquadUpgrade;
            }
        }
    }
    const SquadLoadoutExtInfo* loadout = QuerySquadLoadoutExt(army.firstSquad);
    const PropertyBagGroup* unit =
        loadout != nullptr && loadout->GetUnitCount() > 0 ? loadout->GetUnitEBP(0) : nullptr;
    const AbilityExtInfo* abilities = unit != nullptr ? QueryAbilityExtInfo(*unit) : nullptr;
    if (abilities != nullptr)
    {
        for (const PropertyBagGroup* ability : abilities->abilities)
        {
            const AbilityBag* bag = QueryOfGroupType<AbilityBag>(ability);
            // Only abilities flagged for the army builder are considered, and their requirement
            // lists are tested unfiltered, unlike those of the upgrades.
            if (bag != nullptr && bag->armyBuilder &&
                UnlockedByReward(bag->requirements, before, after))
            {
                FillUnlockInfo(info, bag->ui.screenName, bag->ui.briefText, bag->ui.helpText,
                               bag->GetIconFilePath());
                return kArmyUnlockAbility;
            }
        }
    }
    // Reached only when the army's squads were found and neither squads, upgrades nor abilities
    // matched, which points to the content of the reward.
    dbContent::LogMessage(
        dbContent::MT_Error, dbContent::CT_Campaign, "CampaignUtil::GetArmyBuilderUnlockedData",
        "PBG does not unlock anything, PBG: %s", info.reward->GetFilename().c_str());
    return kArmyUnlockNothing;
}

int32_t CampaignUtil::GetArmyBuilderUnlockedData(const ArmyBuilderUnlockInfo& info,
                                                 const CampaignState& state)
{
    return GetArmyBuilderUnlockedData(info, ArmyOfCampaign(state));
}

int32_t CampaignUtil::GetArmyBuilderUnlockedData(const ArmyBuilderUnlockInfo& info)
{
    const CampaignManager* manager = CampaignManager::Instance();
    const CampaignState* state = manager != nullptr ? manager->GetCurrentState() : nullptr;
    // Uses the campaign now loaded; without one the result is kArmyUnlockNothing and info is left
    // untouched.
    return state != nullptr ? GetArmyBuilderUnlockedData(info, *state) : kArmyUnlockNothing;
}

// Lists the army's squads, in spawner order, with their upgrades and whether the campaign's player
// upgrades unlock them. Entries hold pointers to texts in the blueprints.
std::vector<ArmyBuilderSquadEntry> CollectArmyBuilderSquads(const CampaignState& state,
                                                            bool& allUnlocked)
{
    // Set before the early return, so it stays true when no squads are found.
    allUnlocked = true;
    std::vector<ArmyBuilderSquadEntry> out;
    const std::vector<const PropertyBagGroup*>* squads = ArmySquads(ArmyOfCampaign(state));
    if (squads == nullptr)
    {
        return out;
    }
    const AttributePoints noPoints;
    PrerequisiteRecord record;
    record.attributePoints = &noPoints;
    for (int32_t index = 0; index < state.GetPlayerUpgradeCount(); ++index)
    {
        if (const PropertyBagGroup* upgrade = state.GetPlayerUpgrade(index))
        {
            record.completedUpgrades.push_back(upgrade);
        }
    }
    for (const PropertyBagGroup* squad : *squads)
    {
        const SquadUIExtInfo* ui = squad != nullptr ? GetSquadUIExtInfoOrNull(squad) : nullptr;
        const SquadPrerequisiteExtInfo* requirements =
            squad != nullptr ? QuerySquadRequirementExtInfo(*squad) : nullptr;
        // A squad without requirement data counts as unlocked.
        const bool unlocked = requirements == nullptr ||
                              CheckPrerequisiteListForRecord(requirements->requirements, record, 0,
                                                             Prerequisite::kReasonUsage);
        // Updated before the position filter, so a locked squad that is left out of the list still
        // makes this false. Locked upgrades have no effect on it.
        allUnlocked = allUnlocked && unlocked;
        // Only positions 1 to 8 are listed. The entry carries its position, because its index in
        // the result follows the spawner's order: squads at 3, 0, 1 give two entries, with
        // positions 3 and 1.
        if (ui == nullptr || ui->uiGroupPosition < 1 || ui->uiGroupPosition > 8)
        {
            continue;
        }
        ArmyBuilderSquadEntry entry;
        entry.group = squad;
        entry.position = ui->uiGroupPosition;
        entry.unlocked = unlocked;
        entry.name = &ui->squadName;
        entry.help = &ui->ui.helpText;
        entry.extra = &ui->squadType;
        entry.icon = ui->textureFolder + "icon_squads/" + ui->iconName;
        if (const SquadUpgradeExtInfo* upgrades = QuerySquadUpgradeExtInfo(*squad))
        {
            for (const PropertyBagGroup* upgrade : upgrades->upgrades)
            {
                const UpgradeBag* bag = GetUpgradeBagOrNull(upgrade);
                // Upgrades without requirements are not listed, nor those outside positions 1 to
                // 3.
                if (bag == nullptr || bag->requirements.empty() || bag->uiGroupPosition < 1 ||
                    bag->uiGroupPosition > 3)
                {
                    continue;
                }
                ArmyBuilderEntry item;
                item.group = upgrade;
                item.position = bag->uiGroupPosition;
                // An upgrade of a locked squad is locked even when its own requirements pass; the
                // && then skips the check.
                item.unlocked = unlocked && CheckPrerequisiteListForRecord(
                                                PlayerScopeRequirements(bag->requirements), record,
                                                0, Prerequisite::kReasonUsage);
                item.name = &bag->ui.screenName;
                item.help = &bag->ui.briefText;
                item.extra = &bag->ui.helpText;
                item.icon = bag->iconFilePath;
                entry.upgrades.push_back(std::move(item));
            }
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// Gives the first upgrade that the group's requirements ask for at player scope, or null. The
// requirements come from the upgrade bag if the group has one, otherwise from its squad data.
const PropertyBagGroup* FindArmyBuilderRequiredUpgrade(const PropertyBagGroup* group)
{
    if (group == nullptr)
    {
        return nullptr;
    }
    const PrerequisiteList* list = nullptr;
    if (const UpgradeBag* bag = GetUpgradeBagOrNull(group))
    {
        list = &bag->requirements;
    }
    else if (const SquadPrerequisiteExtInfo* requirements = QuerySquadRequirementExtInfo(*group))
    {
        list = &requirements->requirements;
    }
    if (list == nullptr)
    {
        return nullptr;
    }
    for (const std::shared_ptr<const Prerequisite>& prerequisite : *list)
    {
        const auto* upgrade = dynamic_cast<const UpgradePrerequisite*>(prerequisite.get());
        if (upgrade != nullptr && upgrade->scope == PrerequisiteOwnerQueries::kScopePlayer &&
            upgrade->upgrade != nullptr)
        {
            return upgrade->upgrade;
        }
    }
    return nullptr;
}

// Appends the player-owned upgrades whose requirements the squad meets, first from its upgrade
// list, then from its discretionary ones. An upgrade named in both lists is added twice, and
// existing content of out is kept.
void CollectSquadUnlockedUpgrades(std::vector<const PropertyBagGroup*>& out,
                                  const CampaignSquad& squad)
{
    const PropertyBagGroup* effective = squad.GetEffectiveBlueprint();
    if (effective == nullptr)
    {
        return;
    }
    std::vector<const PropertyBagGroup*> leaderWeapons;
    squad.GetLeaderWeapons(leaderWeapons);
    // The record is built once and used for both lists, so they are judged against the same state
    // of the squad. leaderWeapons is moved from and must not be read afterwards.
    const PrerequisiteRecord record = squad.BuildRequirementRecord(std::move(leaderWeapons));
    const auto collect = [&](const std::vector<const PropertyBagGroup*>& upgrades)
    {
        for (const PropertyBagGroup* upgrade : upgrades)
        {
            const UpgradeBag* bag = GetUpgradeBagOrNull(upgrade);
            // Tested with kReasonAll, while CollectLevelUpgrades tests its requirements with
            // kReasonUsage, so the two functions can differ on the same upgrade.
            if (bag != nullptr && bag->ownerType == UpgradeBag::OT_Player &&
                CheckPrerequisiteListForRecord(bag->requirements, record, 0,
                                               Prerequisite::kReasonAll))
            {
                out.push_back(upgrade);
            }
        }
    };
    if (const SquadUpgradeExtInfo* upgrades = QuerySquadUpgradeExtInfo(*effective))
    {
        collect(upgrades->upgrades);
    }
    if (const SquadLevelingExtInfo* leveling = QuerySquadLevelingExtInfo(*effective))
    {
        collect(leveling->discretionaryUpgrades);
    }
}

bool HasPlayerUpgradeId(const CampaignState* campaign, uint32_t id)
{
    if (campaign == nullptr)
    {
        return false;
    }
    for (int32_t i = 0; i < campaign->GetPlayerUpgradeCount(); ++i)
    {
        const PropertyBagGroup* upgrade = campaign->GetPlayerUpgrade(i);
        // Compared by blueprint id, not by pointer; empty places in the campaign's list are
        // skipped.
        if (upgrade != nullptr && upgrade->GetID() == id)
        {
            return true;
        }
    }
    return false;
}

std::string_view GetCampaignRaceKey(const PropertyBagGroup* race)
{
    if (race == nullptr)
    {
        return {};
    }
    const std::string_view name = race->GetFilename();
    // Either kind of slash separates: "racebps\abc" and "racebps/abc" both give "abc". A name
    // without a slash is returned whole.
    const size_t slash = name.find_last_of("\\/");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}
