/*
 * Answers the HUD's questions by reading the process-wide world, set-up and network objects anew
 * on each call, so no result is kept between calls. A colour is found in stages: a relationship or
 * game team first, then a colour code or a tuning entry, and last the packed colour. A null viewer
 * stands for an observer, whose match slot decides which side counts as his own. The headquarters
 * and hero searches walk ids and look each one up again, passing over those that no longer
 * resolve. The ground query samples the terrain grid around a point.
 */
#include "game/gamemodui/hudqueries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "kits/steam/steamfriends.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace HUDQueries
{
namespace
{
// Entries of a tuning colour set.
enum Entry : size_t
{
    Entry_Local = 0,
    Entry_Enemy = 1,
    Entry_Ally = 2,
    Entry_Neutral = 3,
    // Free-for-all team n is at entry 4 + n, so team 5 uses entry 9, the last one in kDefaults.
    Entry_Team0 = 4,
};
// Teams 0 to 5 have an entry of their own; GetGroupColour paints any other team neutral on the
// map.
constexpr size_t kTeamEntries = 6;
// The entry of each colour code (ally and enemy change places).
constexpr size_t kEntryOfCode[] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9};
// The tuning's defaults for a key it lacks.
constexpr uint32_t kDefaults[] = {0xFF0000FFu, 0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                  0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
// Length of the count table in GetLargestTeamSize, which leaves out teams beyond 0 to 7.
constexpr int32_t kMaxCountedTeams = 8;

// Unsigned, to be tested against the type masks of ModSetup. The 0 given without a set-up fails
// every mask test, so the callers then take their ordinary path.
uint32_t GameType()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().gameType) : 0u;
}

// The alliance is part of the world object, so the pointer is fetched for each question and must
// not outlive the world.
const ModAlliance* Alliance()
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? &world->GetAlliance() : nullptr;
}

// Neutral and undefined pass through unchanged, and swapping twice gives the first value back.
int32_t SwapAllyAndEnemy(int32_t relationship)
{
    if (relationship == ModAlliance::R_ALLY)
    {
        return ModAlliance::R_ENEMY;
    }
    return relationship == ModAlliance::R_ENEMY ? ModAlliance::R_ALLY : relationship;
}

// The entry of a group for an owner seen by a viewer: local for one's own, by relationship for
// another's, by the observer's view without a viewer (an ally there is local).
size_t RelationEntry(const Player* owner, const Player* viewer)
{
    // The null test matters: without it an entity with no owner, seen by an observer, would
    // compare null with null and be painted as local.
    if (owner != nullptr && owner == viewer)
    {
        return Entry_Local;
    }
    if (owner == nullptr)
    {
        return Entry_Neutral;
    }
    // The observer case cannot go through GetPlayerRelationship with a null viewer: that answers
    // as seen from team zero and would ignore an observer on the second side.
    const int32_t relationship =
        viewer != nullptr ? GetPlayerRelationship(owner, viewer) : GetObserverRelationship(owner);
    if (relationship == ModAlliance::R_ENEMY)
    {
        return Entry_Enemy;
    }
    if (relationship == ModAlliance::R_ALLY)
    {
        return viewer != nullptr ? Entry_Ally : Entry_Local;
    }
    // An undefined relationship ends here too, together with the neutral one.
    return Entry_Neutral;
}

const Entity* FindEntity(uint32_t id)
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetEntityFromID(id) : nullptr;
}

// Takes the first match in the order of the player's entity list. Ids that no longer resolve give
// a null entity, which IsHQEntity rejects.
uint32_t FindPlayerHQ(const Player& player)
{
    for (uint32_t id : player.GetEntities())
    {
        if (IsHQEntity(FindEntity(id)))
        {
            return id;
        }
    }
    return Entity::InvalidID;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Relationships and the observer's side

int32_t GetPlayerRelationship(const Player* owner, const Player* viewer)
{
    const ModAlliance* alliance = Alliance();
    if (owner == nullptr || alliance == nullptr)
    {
        return ModAlliance::R_UNDEFINED;
    }
    if (viewer != nullptr)
    {
        return alliance->GetRelationshipByID(owner->GetID(), viewer->GetID());
    }
    // Without a viewer the answer is always from team zero's side; GetObserverRelationship is the
    // one that corrects it for the observer's seat.
    return alliance->GetRelationshipToTeamZero(owner);
}

int32_t GetLocalMatchSlotIndex()
{
    // Tested before the network is touched. The 0 returned here and on the failures below places
    // the observer on the first side.
    if ((GameType() & ModSetup::kMultiplayerTypes) == 0)
    {
        return 0;
    }
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info))
    {
        return 0;
    }
    Net::ProfileInfo profile;
    if (!Net::GetAccountInterface().GetLocalUser(0, profile))
    {
        return 0;
    }
    // The position in the slot list is itself the slot number, so the list must keep its order.
    for (size_t index = 0; index < info.slots.size(); ++index)
    {
        if (info.slots[index].userID == profile.userID)
        {
            return static_cast<int32_t>(index);
        }
    }
    // The value is one past the last slot. In a match of eight slots an unlisted user gets 8,
    // which IsObserverOnSecondSide counts as the second side.
    return static_cast<int32_t>(info.slots.size());
}

// (A world that shows everything to everyone would have no sides; the world keeps no such
// flag.)
bool IsObserverOnSecondSide()
{
    // Slots 0 to 3 look from game team 0, slots 4 and up from game team 1.
    return GetLocalMatchSlotIndex() > 3;
}

int32_t GetObserverRelationship(const Player* player)
{
    const ModAlliance* alliance = Alliance();
    if (player == nullptr || alliance == nullptr)
    {
        return ModAlliance::R_UNDEFINED;
    }
    const int32_t relationship = alliance->GetRelationshipToTeamZero(player);
    // For example, a player who is R_ENEMY to team zero reads as R_ALLY for an observer in slot 5,
    // and stays R_ENEMY for one in slot 2.
    return IsObserverOnSecondSide() ? SwapAllyAndEnemy(relationship) : relationship;
}

int32_t GetObserverSideColourCode(const Player* player)
{
    const ModAlliance* alliance = Alliance();
    if (player == nullptr || alliance == nullptr)
    {
        return Colour_Neutral;
    }
    // Game teams are compared here, not relationships, so a player of any team other than the
    // observer's gets the enemy code, never ally or neutral.
    const ModAlliance::TeamID side = IsObserverOnSecondSide() ? 1 : 0;
    return alliance->GetGameTeamID(player->GetID()) == side ? Colour_Local : Colour_Enemy;
}

int32_t GetLargestTeamSize()
{
    const ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return 0;
    }
    // The empty braces set all counts to zero before the loop adds to them.
    std::array<int32_t, kMaxCountedTeams> counts{};
    for (size_t index = 0; index < world->GetPlayerCount(); ++index)
    {
        const ModAlliance::TeamID team =
            world->GetAlliance().GetGameTeamID(world->GetPlayerAt(index)->GetID());
        // Both bounds are needed: a negative team would turn into a huge index in the cast, and a
        // team of 8 or more would write past the table.
        if (team >= 0 && team < kMaxCountedTeams)
        {
            ++counts[static_cast<size_t>(team)];
        }
    }
    // Three players on teams 0, 0 and 1 give the counts 2 and 1, hence the answer 2.
    int32_t largest = 0;
    for (int32_t count : counts)
    {
        largest = count > largest ? count : largest;
    }
    return largest;
}

// ---------------------------------------------------------------------------------------------
// Colour codes and colours

int32_t ColourCodeOfRelationship(int32_t relationship, bool withViewer)
{
    // The same choice as in RelationEntry, but giving colour codes, whose ally and enemy numbers
    // differ from the tuning entries. The two must be kept in step.
    if (relationship == ModAlliance::R_ENEMY)
    {
        return Colour_Enemy;
    }
    if (relationship == ModAlliance::R_ALLY)
    {
        return withViewer ? Colour_Ally : Colour_Local;
    }
    return Colour_Neutral;
}

int32_t GetEntityColourCode(const Player* viewer, const Entity& entity)
{
    const ModWorld* world = ModWorld::Instance();
    const Player* owner = world != nullptr ? world->GetPlayerFromID(entity.GetOwnerID()) : nullptr;
    if (owner != nullptr && owner == viewer)
    {
        // The squad behaviour's control flag (code 1 for one's own) is not kept by the
        // simulation: one's own units are local.
        return Colour_Local;
    }
    // An entity without an owner reaches this point with a null owner; both functions answer
    // undefined for that, which becomes the neutral code.
    const int32_t relationship =
        viewer != nullptr ? GetPlayerRelationship(owner, viewer) : GetObserverRelationship(owner);
    return ColourCodeOfRelationship(relationship, viewer != nullptr);
}

uint32_t GetTaskbarColour(const Player* owner, const Player* viewer)
{
    // The tuning may be null here: GetColourByEntry then answers from the defaults.
    return GetGroupColour(GetUITuningBag(), ModTuning::UIInfo::kTaskbar, owner, viewer);
}

uint32_t GetHealthbarColour(const Player* owner, const Player* viewer)
{
    return GetGroupColour(GetUITuningBag(), ModTuning::UIInfo::kHealthbar, owner, viewer);
}

uint32_t GetMapColour(const Player* owner, const Player* viewer)
{
    return GetGroupColour(GetUITuningBag(), ModTuning::UIInfo::kMap, owner, viewer);
}

uint32_t GetGroupColour(const ModTuning::UIInfo* tuning, size_t group, const Player* owner,
                        const Player* viewer)
{
    const uint32_t gameType = GameType();
    const bool freeForAll = (gameType & ModSetup::kFreeForAllTypes) != 0;
    // In a free-for-all an observer sees every owned health bar in the local colour. Bars without
    // an owner do not match and come out neutral at the end.
    if (group == ModTuning::UIInfo::kHealthbar && freeForAll && owner != nullptr &&
        viewer == nullptr)
    {
        return GetColourByEntry(tuning, group, Entry_Local);
    }
    // The free-for-all map colours by game team instead of by relationship, so one's own units
    // also take their team's colour, not the local one.
    if (group == ModTuning::UIInfo::kMap && freeForAll)
    {
        const ModAlliance* alliance = Alliance();
        // A missing owner or alliance becomes team -1, which the range test below turns into
        // neutral.
        const ModAlliance::TeamID team =
            owner != nullptr && alliance != nullptr ? alliance->GetGameTeamID(owner->GetID()) : -1;
        if (team < 0 || team >= static_cast<ModAlliance::TeamID>(kTeamEntries))
        {
            return GetColourByEntry(tuning, group, Entry_Neutral);
        }
        // Only the free-for-all types with teams come in here. The viewer's own units are left out
        // so that they keep their team's colour while allies share the ally colour.
        if ((gameType & ModSetup::kFreeForAllTeamTypes) != 0 && viewer != nullptr &&
            viewer != owner && GetPlayerRelationship(owner, viewer) == ModAlliance::R_ALLY)
        {
            return GetColourByEntry(tuning, group, Entry_Ally);
        }
        // The range test above keeps this index inside the set: team 2 reads entry 6 and team 5
        // reads entry 9.
        return GetColourByEntry(tuning, group, Entry_Team0 + static_cast<size_t>(team));
    }
    return GetColourByEntry(tuning, group, RelationEntry(owner, viewer));
}

uint32_t GetColourByEntry(const ModTuning::UIInfo* tuning, size_t group, size_t entry)
{
    // Corrected before either table is read, since the defaults and the tuning's set are both
    // indexed with it.
    if (entry >= std::size(kDefaults))
    {
        entry = Entry_Neutral;
    }
    // The defaults are the same for every group, so an unknown group can be answered from them as
    // well.
    if (tuning == nullptr || group >= tuning->teamColours.size())
    {
        return kDefaults[entry];
    }
    return tuning->teamColours[group][entry].Packed();
}

uint32_t GetColourByCode(const ModTuning::UIInfo* tuning, size_t group, int32_t code)
{
    // The sign is tested before the cast, so a negative code gives neutral. Code 1 (ally) maps to
    // entry 2, and code 2 (enemy) to entry 1.
    const size_t entry = code >= 0 && static_cast<size_t>(code) < std::size(kEntryOfCode)
                             ? kEntryOfCode[code]
                             : Entry_Neutral;
    return GetColourByEntry(tuning, group, entry);
}

uint32_t GetUIColourByCode(int32_t code)
{
    return GetColourByCode(GetUITuningBag(), ModTuning::UIInfo::kUI, code);
}

uint32_t GetMapColourByCode(int32_t code)
{
    return GetColourByCode(GetUITuningBag(), ModTuning::UIInfo::kMap, code);
}

// ---------------------------------------------------------------------------------------------
// Headquarters, heroes and commanders

bool IsHQEntity(const Entity* entity)
{
    // Null is accepted so that callers can pass the result of an id lookup straight in.
    if (entity == nullptr || !entity->IsAliveAndSpawned())
    {
        return false;
    }
    // A blueprint without a type extension is simply no headquarters.
    const TypeExtInfo* type = GetTypeExtInfoOrNull(entity->GetBlueprint());
    return type != nullptr && type->IsHQ();
}

const Entity* FindHQEntity(std::span<const Entity* const> group)
{
    for (const Entity* entity : group)
    {
        if (IsHQEntity(entity))
        {
            return entity;
        }
    }
    return nullptr;
}

uint32_t FindHQEntityId(const Player* player, bool teamWide)
{
    const ModWorld* world = ModWorld::Instance();
    if (player == nullptr || world == nullptr)
    {
        return Entity::InvalidID;
    }
    if (!teamWide)
    {
        // Asks only about this player, without testing whether he is out of the game as the team
        // search does.
        return FindPlayerHQ(*player);
    }
    const ModAlliance& alliance = world->GetAlliance();
    const ModAlliance::TeamID team = alliance.GetGameTeamID(player->GetID());
    // Without this test a neutral player would be matched with every other neutral player as if
    // they were team mates.
    if (team == ModAlliance::TEAM_NEUTRAL)
    {
        return Entity::InvalidID;
    }
    for (size_t index = 0; index < world->GetPlayerCount(); ++index)
    {
        const Player* mate = world->GetPlayerAt(index);
        // The asking player takes part in this loop like any other, so a mate's headquarters is
        // returned first when that mate comes earlier in player order.
        if (mate->IsOutOfGame() || alliance.GetGameTeamID(mate->GetID()) != team)
        {
            continue;
        }
        const uint32_t hq = FindPlayerHQ(*mate);
        if (hq != Entity::InvalidID)
        {
            return hq;
        }
    }
    return Entity::InvalidID;
}

int32_t GetSetupGameType()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRecord().gameType : 0;
}

bool IsSetupCampaignGame()
{
    // The cast to unsigned matches the type of the mask. One shared bit is enough, so other bits
    // of the game type do not matter.
    return (static_cast<uint32_t>(GetSetupGameType()) & ModSetup::kCampaignTypes) != 0;
}

bool IsSetupSurvivalGame()
{
    return (static_cast<uint32_t>(GetSetupGameType()) & ModSetup::kSurvivalTypes) != 0;
}

bool IsWatchingReplay()
{
    constexpr int32_t kPlaybackGameType = 2048;
    const ModSetup* setup = ModSetup::Instance();
    // Either sign is enough. The game type is tested as a bit, so a replay is recognised even when
    // further type bits are set.
    return setup != nullptr && (setup->GetRecord().isPlayback ||
                                (setup->GetRecord().gameType & kPlaybackGameType) != 0);
}

bool SquadHasHero(const Squad* squad)
{
    if (squad == nullptr)
    {
        return false;
    }
    for (uint32_t id : squad->GetMemberIDs())
    {
        // Members the world no longer has are skipped. No test for being alive is made, so a
        // fallen hero that the world still holds counts.
        const Entity* member = FindEntity(id);
        const TypeExtInfo* type =
            member != nullptr ? GetTypeExtInfoOrNull(member->GetBlueprint()) : nullptr;
        if (type != nullptr && type->HasUnitType("hero"))
        {
            return true;
        }
    }
    return false;
}

const Squad* FindHeroSquad(std::span<const Squad* const> group)
{
    // Null squads in the group are harmless, as SquadHasHero answers false for them.
    for (const Squad* squad : group)
    {
        if (SquadHasHero(squad))
        {
            return squad;
        }
    }
    return nullptr;
}

const Squad* FindLocalHeroSquad(const World* world, const Player* localPlayer)
{
    if (world == nullptr || localPlayer == nullptr)
    {
        return nullptr;
    }
    // Works by its lifetime: it must be declared before the first read and last to the end of the
    // function, covering the hero list and the lookups below.
    const ScopedControlLogDisabler unlogged;
    std::vector<uint32_t> heroes;
    ModMatchRules::Instance().GetHeroIDs(heroes);  // in id order
    for (const uint32_t id : heroes)
    {
        const Entity* hero = id != Entity::InvalidID ? world->GetEntityFromID(id) : nullptr;
        // A hero of another player or one without a squad does not end the search; the next id is
        // tried.
        if (hero == nullptr || hero->GetOwnerID() != localPlayer->GetID() ||
            hero->GetSquadID() == Squad::InvalidID)
        {
            continue;
        }
        // The squad is looked up in the world passed in, not in ModWorld::Instance, so the result
        // belongs to the caller's world.
        const Squad* squad = world->GetSquadFromID(hero->GetSquadID());
        if (squad != nullptr && squad->GetMemberCount() != 0)
        {
            return squad;
        }
    }
    return nullptr;
}

bool GetForceCommanderName(const PropertyBagGroup* squadBlueprint, LocString& out)
{
    if (squadBlueprint == nullptr)
    {
        return false;
    }
    const CampaignManager* campaign = CampaignManager::Instance();
    const CampaignState* state = campaign != nullptr ? campaign->GetCurrentState() : nullptr;
    // The campaign's name needs both a running campaign state and a loadout extension. If either
    // is missing, the blueprint's own name is used.
    const SquadLoadoutExtInfo* loadout = QuerySquadLoadoutExt(squadBlueprint);
    if (state != nullptr && loadout != nullptr)
    {
        for (const char* commanderType : {"force_commander", "fc_terminator"})
        {
            const int32_t index = FindFamilyTypeIndex(FamilyManager::kSquadType, commanderType);
            // The sign test comes first so that a type name the family does not know cannot match
            // a squad type that is itself negative.
            if (index < 0 || index != loadout->squadType)
            {
                continue;
            }
            LocString name = state->GetCommanderName();
            if (!name.IsEmpty())
            {
                out = std::move(name);
                return true;
            }
            // The type matched but the campaign has no name for it, so the search stops and the
            // blueprint's squad name below is used.
            break;
        }
    }
    const SquadUIExtInfo* ui = GetSquadUIExtInfoOrNull(squadBlueprint);
    if (ui == nullptr)
    {
        return false;
    }
    out = ui->squadName;
    return true;
}
// ---------------------------------------------------------------------------------------------
// Steam

void OpenPlayerSteamProfile(const Player* player, bool offerFriendship)
{
    const ModSetup* setup = ModSetup::Instance();
    // Membership is checked before the online id is asked for, so the set-up is not queried for a
    // player it does not hold.
    if (player == nullptr || setup == nullptr || !setup->IsPlayerInMap(player->GetID()))
    {
        return;
    }
    const uint64_t steamID = setup->GetPlayerOnlineId(player->GetID());
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::RelationshipInterface* relationships =
        network != nullptr ? network->GetRelationshipInterface() : nullptr;
    if (steamID == 0 || relationships == nullptr)
    {
        return;
    }
    const int32_t relationship = relationships->GetRelationship(steamID);
    if (relationship == Net::RelationshipInterface::kFriends)
    {
        // SteamFriends() gives null when the Steam API is not initialised, and then no page opens.
        if (ISteamFriends* friends = SteamFriends())
        {
            friends->ActivateGameOverlayToUser("steamid", steamID);
        }
        // Returns even when the overlay could not be opened, so somebody who is already a friend
        // never gets the friendship notification.
        return;
    }
    if (offerFriendship)
    {
        // The last argument is true only when the service reported relationship 0 for this user.
        relationships->SendNotification(steamID, Net::RelationshipInterface::kNotifyFriendship,
                                        relationship == 0);
    }
}
float GetHighestGroundWithin(const World* world, float x, float z, float radius)
{
    if (world == nullptr)
    {
        return 0.0f;
    }
    constexpr uint32_t kGroundFlags = CollisionSystem::QT_All | CollisionSystem::QT_Water;
    const CollisionSystem& collision = world->GetCollisionSystem();
    // The centre is read first and is the starting maximum, so a circle that falls between grid
    // samples still has a height.
    float highest = collision.QueryTerrainHeight(x, z, kGroundFlags);
    const SimTerrain* terrain = collision.GetTerrain();
    // Written as !(radius > 0) so that NaN is refused too. Infinite values must not get through
    // either, because the window below turns its bounds into integers.
    if (terrain == nullptr || !(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(x) ||
        !std::isfinite(z))
    {
        return highest;
    }
    const float spacing = terrain->GetSampleSpacing();
    const float width = terrain->GetWorldWidth();
    const float length = terrain->GetWorldLength();
    // The negated comparisons also catch NaN, and a spacing of zero would be a division by zero
    // below.
    if (!(spacing > 0.0f) || !(width >= 0.0f) || !(length >= 0.0f))
    {
        return highest;
    }
    // The grid's samples lie at spacing steps from its corner (-width / 2, -length / 2).
    const float originX = -0.5f * width;
    const float originZ = -0.5f * length;
    // Index of the last sample, not the count: a width of 1024 with spacing 2 gives 512, so the
    // samples run from 0 to 512. Rounding absorbs a quotient that lands just under the whole
    // number.
    const int32_t lastX = static_cast<int32_t>(std::lround(width / spacing));
    const int32_t lastZ = static_cast<int32_t>(std::lround(length / spacing));
    // 129 / 2 is 64 in whole numbers; 64 samples on each side and the middle one make up the 129
    // allowed.
    constexpr int32_t kHalfWindow = kMaxGroundSamplesPerAxis / 2;
    // Finds the index range of one axis: the samples inside the radius, cut to the grid and to the
    // cap around the centre. With centre 10, radius 5, origin -100, spacing 2 and last index 100,
    // the bounds 52.5 and 57.5 round inwards to 53 and 57, the samples at 6 to 14.
    const auto window = [&](float centre, float origin, int32_t last, int32_t& lo, int32_t& hi)
    {
        const float middle = std::round((centre - origin) / spacing);
        const float first = std::max({std::ceil((centre - radius - origin) / spacing), 0.0f,
                                      middle - static_cast<float>(kHalfWindow)});
        const float end =
            std::min({std::floor((centre + radius - origin) / spacing), static_cast<float>(last),
                      middle + static_cast<float>(kHalfWindow)});
        // Empty when the circle lies off the grid or between two samples. The test is made on the
        // floats, so only values from 0 to the last index are cast.
        if (!(first <= end))
        {
            return false;
        }
        lo = static_cast<int32_t>(first);
        hi = static_cast<int32_t>(end);
        return true;
    };
    int32_t loX = 0;
    int32_t hiX = -1;
    int32_t loZ = 0;
    int32_t hiZ = -1;
    if (!window(x, originX, lastX, loX, hiX) || !window(z, originZ, lastZ, loZ, hiZ))
    {
        return highest;
    }
    const float radiusSquared = radius * radius;
    for (int32_t iz = loZ; iz <= hiZ; ++iz)
    {
        // Each position is computed from its index instead of adding the spacing repeatedly, which
        // would pile up rounding error.
        const float sz = originZ + static_cast<float>(iz) * spacing;
        for (int32_t ix = loX; ix <= hiX; ++ix)
        {
            const float sx = originX + static_cast<float>(ix) * spacing;
            const float dx = sx - x;
            const float dz = sz - z;
            // The windows span a square, so this test drops its corners; comparing squares spares
            // a root for each sample.
            if (dx * dx + dz * dz <= radiusSquared)
            {
                // Each sample costs a terrain query, at most 129 * 129 = 16641 of them besides the
                // centre, so a large radius is expensive to ask for often.
                highest = std::max(highest, collision.QueryTerrainHeight(sx, sz, kGroundFlags));
            }
        }
    }
    return highest;
}

}  // namespace HUDQueries
