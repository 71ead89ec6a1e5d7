#include "game/gamemod/campaign/campaignutil.h"

#include <cstdio>
#include <string>

#include "engine/base/crc.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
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
const Net::MatchService* RunningMatch(Net::MatchInfo& info)
{
    Net::NetworkManager* network = Net::NetworkManager::Instance();
    Net::MatchService* match = network != nullptr ? network->GetMatchService() : nullptr;
    return match != nullptr && match->GetMatchInfo(info) ? match : nullptr;
}

// Which match player (0 the host's, 1 the client's) a role is on this machine.
size_t MatchPlayerOfRole(const Net::MatchService& match, int32_t role)
{
    const bool thisMachine = role == 0;
    return match.IsHost() == thisMachine ? 0 : 1;
}

const Net::UserService* Account()
{
    Net::NetworkManager* network = Net::NetworkManager::Instance();
    return network != nullptr ? network->GetUserService() : nullptr;
}
}  // namespace

void GetCoopPlayerName(LocString& out, int32_t role)
{
    out.Clear();
    Net::MatchInfo info;
    if (const Net::MatchService* match = RunningMatch(info))
    {
        std::vector<Net::MatchPlayerInfo> members;
        const size_t index = MatchPlayerOfRole(*match, role);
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
    if (const Net::MatchService* match = RunningMatch(info))
    {
        const size_t index = MatchPlayerOfRole(*match, role);
        return index < info.slots.size() ? info.slots[index].userID : 0;
    }
    const Net::UserService* account = Account();
    return account != nullptr ? account->GetLocalUserID() : 0;
}

int32_t GetCoopOwnerValue(int32_t role, const CampaignNetwork* network)
{
    constexpr int32_t kOwnerHost = 1;
    constexpr int32_t kOwnerClient = 2;
    if (!CampaignNetworkHasValidID(network))
    {
        return role == 0 ? kOwnerHost : kOwnerClient;
    }
    Net::MatchInfo info;
    const Net::MatchService* match = RunningMatch(info);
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
    if (raceName == nullptr || *raceName == '\0')
    {
        return nullptr;
    }
    CampaignText name{};
    SetCampaignText(name, std::string(kRaceFolder) + raceName);
    return QueryOfGroupType<RaceBag>(FindCampaignBlueprint(CampaignTextView(name)));
}

void BuildPlanetRaceImagePath(CampaignText& out, const char* raceName)
{
    char path[260];
    std::snprintf(path, sizeof(path), "%srace_%s", kPlanetRaceImageFolder,
                  raceName != nullptr ? raceName : "");
    SetCampaignText(out, path);
}

void GetRewardTypeText(LocString& out, const PropertyBagGroup* blueprint)
{
    out.Clear();
    if (blueprint == nullptr)
    {
        return;
    }
    if (blueprint->GetType() == BGT_Wargear && QueryWargearBag(blueprint) != nullptr)
    {
        out = Localizer::GetString(kWargearRewardText);
    }
    else if (blueprint->GetType() == BGT_Upgrade)
    {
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

void ReadBlueprintListProperty(AttributesInterface& attributes, const char* property,
                               std::vector<const PropertyBagGroup*>& out)
{
    out.clear();
    attributes.EnterTable(property != nullptr ? property : "");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        if (!attributes.GetChildString(i, name, std::tuple_size_v<CampaignText> - 1))
        {
            continue;
        }
        if (const PropertyBagGroup* blueprint = FindCampaignBlueprint(name))
        {
            out.push_back(blueprint);
        }
    }
    attributes.LeaveTable();
}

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
        static const Dictionary::Key s_null = keyedCRCEntry::s_dictionary.GetKey("NULL");
        AddCRCValue(block, s_null, int32_t{0});
        return;
    }
    AddStringCRCEntry(name, block);
}

void AddStringCRCEntry(const char* text, CRCBlock& block)
{
    const std::string_view view(text != nullptr ? text : "");
    const uint32_t crc = CRC32Update(0, view.data(), view.size());
    AddCRCValue(block, InternCRCName(view), crc);
}

const LevelXPTable* GetCampaignLevelTable(const CampaignDescription* description)
{
    return GetCampaignLevelTable(description != nullptr && description->IsArmyBuilder());
}

const LevelXPTable* GetCampaignLevelTable(bool armyBuilder)
{
    const ModTuning::LevelingData* leveling = GetLevelingTuningBag();
    if (leveling == nullptr)
    {
        return nullptr;
    }
    return armyBuilder ? &leveling->xp2Campaign.rows : &leveling->campaign.rows;
}

int32_t ParseArmyCategory(std::string_view name)
{
    return ModTuning::CampaignData::ParseArmyBuilderCategory(name);
}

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
    record.completedUpgrades = leveling->discretionaryUpgrades;
    record.weapons = leaderWeapons;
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
            const auto modifier = campaign->upgradeAccessorySlotModifiers.find(upgrade->GetID());
            if (modifier != campaign->upgradeAccessorySlotModifiers.end())
            {
                *slotCounter += modifier->second.value;
            }
        }
    }
}
