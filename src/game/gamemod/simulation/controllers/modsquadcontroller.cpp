/*
 * Runs a squad in the simulation: it attaches the registered extensions and states, filters and
 * routes commands, reports the squad's creation and end, and keeps lists of nearby enemies and
 * allies. The lists are rebuilt in PreStep once per kScanInterval steps, and in between they hold
 * the result of the last scan. Saving writes them as entity ids. Loading happens in two stages:
 * Load reads the ids into holding vectors, and the later SE_GameLoaded event turns them into
 * entities. The scan counter, range and enemy list also feed the sync token, so whatever alters
 * them must behave identically on all machines in a match.
 */
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/playermask.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/modsquadcommandprioritizer.h"
#include "game/gamemod/simulation/states/statecreatorregistry.h"

namespace
{
// Spreads the scans of different squads over different ticks, so that squads created together do
// not all query the collision system in the same step. Were kScanInterval 8, tick 103 and squad 7
// would give 110 % 8 = 6, and the first scan would run on the second PreStep. The remainder also
// keeps the counter below kScanInterval, a range Load insists on.
uint32_t FirstScanTick(const Squad& squad)
{
    const uint32_t tick = g_World != nullptr ? g_World->GetTick() : 0;
    return (tick + squad.GetID()) % ModSquadController::kScanInterval;
}

// Nothing while no match event system exists.
void SendGameEvent(int32_t code, const Squad& squad, uint32_t entityID)
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
    events->SendEvent(SquadGameEvent(code, owner, squad.GetID(), entityID));
}

// The members that still exist, in member order, into `out` (cleared first).
void CollectMembers(const Squad& squad, std::vector<Entity*>& out)
{
    out.clear();
    // The callback returns false for each member so that the walk does not stop early; returning
    // true would end it as a match.
    AnySquadMember(&squad, false,
                   [&out](Entity* entity)
                   {
                       out.push_back(entity);
                       return false;
                   });
}

std::vector<Entity*> GetMembers(const Squad& squad)
{
    std::vector<Entity*> members;
    CollectMembers(squad, members);
    return members;
}

// The longest weapon reach of the members. Until the weapons come, the combat bag's
// "max_range".
float GetMaxWeaponRange(const std::vector<Entity*>& members)
{
    // Starting from zero makes this the answer for an empty list. Members with ranges 25 and 40
    // and one without the value give 40.
    float range = 0.0f;
    for (const Entity* entity : members)
    {
        range = std::max(range, BlueprintAccess::Instance().GetValue(
                                    entity->GetBlueprint(), "combat_ext", "max_range", 0.0f));
    }
    return range;
}

// The players related to `ownerID` as `relationship` (a WorldBase::Relationship), into `mask`; the
// bits by player index into the answer.
uint32_t CollectPlayers(uint32_t ownerID, int32_t relationship, PlayerMask* mask)
{
    uint32_t bits = 0;
    const Player* owner = g_World != nullptr ? g_World->GetPlayerFromID(ownerID) : nullptr;
    if (owner == nullptr)
    {
        return 0;
    }
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* player = g_World->GetPlayerAt(i);
        if (g_World->QueryRelationship(*owner, *player) == relationship)
        {
            // The bit follows the player's index in the world, while the mask below takes the
            // player's ID. Matching players at index 2 and 5 give 4 + 32 = 36.
            bits |= 1u << (i & 31u);
            if (mask != nullptr)
            {
                mask->Add(player->GetID());
            }
        }
    }
    return bits;
}
}  // namespace

// Extensions are added first, then states, and the command prioritizer is set last. Both
// registries are walked in their own order.
ModSquadController::ModSquadController(Squad& squad)
    : SquadController(squad),
      m_closeEnemies(*g_World, kGroupCapacity),
      m_closeAllies(*g_World, kGroupCapacity),
      m_scanTickCount(FirstScanTick(squad))
{
    for (const SquadExtensionEntry* entry : ExtensionRegistry::GetSquadEntries())
    {
        ExtensionCreation made = entry->Create(*this);
        // An entry may decline to make an extension for this squad by returning a null first
        // member; it is then left out.
        if (made.first != nullptr)
        {
            AddExtension(std::move(made.first), made.second);
        }
    }
    for (const SquadStateCreator* creator : StateCreatorRegistry::GetSquadCreators())
    {
        creator->AddStateTo(*this);
    }
    GetStateProcessor().SetPrioritizer(&ModSquadCommandPrioritizer::Instance());
}

ModSquadController::~ModSquadController()
{
    // The squad's owner and ID are read while sending, so the squad must still exist when its
    // controller is destroyed.
    SendGameEvent(GameEventSys::GE_SquadControllerGone, GetSquad(), 0);
}

// Decides whether a command is dropped because of who sent it, and traces each one it drops.
// Commands pass when the rules do not filter by owner, when they carry no player, or when the
// owner sent them.
bool ModSquadController::IsRefusedByOwner(const WorldCommand& command) const
{
    const ModMatchRules& rules = ModMatchRules::Instance();
    const uint32_t player = command.GetPlayerID();
    const uint32_t owner = GetSquad().GetOwnerID();
    if (!rules.IsOwnerFiltered() || player == Player::InvalidID || player == owner)
    {
        return false;
    }
    // The one exception for others: a player who owns or is allied with the squad's side may order
    // it to unload.
    if (rules.IsOwnedOrAllied(player, owner) && command.GetCommandID() == SCMD_UnloadSquads)
    {
        return false;
    }
    const char* name = GetSquad().GetBlueprint() != nullptr
                           ? GetSquad().GetBlueprint()->GetFilename().c_str()
                           : "";
    dbTracef(
        "Rejecting a command because it is coming from a player that doesn't own the "
        "squad. command: %d squad: %s owner: %d",
        static_cast<int32_t>(command.GetCommandID()), name, static_cast<int32_t>(owner));
    return true;
}

bool ModSquadController::AllMembersDespawned() const
{
    // A squad with no members at all also counts as despawned, since no spawned member is found.
    return !AnySquadMember(&GetSquad(), false,
                           [](const Entity* entity)
                           { return entity->HasEntityFlag(Entity::EF_Spawned); });
}

// Returns true when the command needs no further handling, which includes a command refused
// because of its sender. The order matters: the owner check comes first, so that a refused command
// never reaches the base class or the destroy fallback.
bool ModSquadController::AcceptCommand(const WorldCommand& command)
{
    if (IsRefusedByOwner(command))
    {
        return true;
    }
    if (AllMembersDespawned())
    {
        return false;
    }
    if (SquadController::AcceptCommand(command))
    {
        return true;
    }
    // Reached only when the base class did not take the order. The squad order is then turned into
    // an entity destroy command for the existing members, issued in the name of the same player.
    if (command.GetCommandID() == SCMD_Destroy)
    {
        EntityGroupTemp members;
        for (Entity* entity : GetMembers(GetSquad()))
        {
            members.push_back(entity);
        }
        const Player* player = g_World->GetPlayerFromID(command.GetPlayerID());
        std::unique_ptr<WorldCommand> destroy =
            WorldDoCommandEntities(CMD_Destroy, false, player, members);
        g_World->DoCommand(*destroy);
        return true;
    }
    // No state takes it (an unknown target, a payload of another kind): the squad keeps its
    // current order.
    if (command.GetCommandID() < PCMD_First)
    {
        dbTracef("MOD -- Squad %u refuses command %u (payload kind %u)", GetSquad().GetID(),
                 command.GetCommandID(), static_cast<unsigned>(command.GetCustomDataType()));
    }
    return false;
}

namespace
{
constexpr uint32_t kCloseEnemiesChunkVersion = 1;

// Writes the count and then the ids, which is the layout ReadGroupIds expects. Ids 12 and 40 are
// written as 2, 12, 40.
void WriteGroup(fs::ByteStreamAdapter& out, const EntityGroupObs& group)
{
    out.WriteUInt32(static_cast<uint32_t>(group.GetIDs().size()));
    for (const uint32_t id : group.GetIDs())
    {
        out.WriteUInt32(id);
    }
}

std::vector<uint32_t> ReadGroupIds(fs::Chunky& chunky)
{
    // The 4 is the size in bytes of one stored id and must match the 32-bit writes in WriteGroup.
    std::vector<uint32_t> ids(chunky.ReadCount(4, "close-enemy group"));
    for (uint32_t& id : ids)
    {
        id = chunky.GetAdapter().ReadUInt32();
    }
    return ids;
}

// Ids the world no longer knows are dropped.
void ResolveGroup(std::vector<uint32_t>& ids, EntityGroupObs& group)
{
    group.Clear();
    for (const uint32_t id : ids)
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity != nullptr)
        {
            group.Add(entity);
        }
    }
    // The holding list is emptied once used, so a second load event would leave the group empty
    // instead of bringing back old ids.
    ids.clear();
}
}  // namespace

// The base class sees the event first, so the reactions below run on a squad it has already
// updated.
void ModSquadController::OnEvent(const SimEvent& event)
{
    SquadController::OnEvent(event);
    // The last member's departure is what ends the squad; departures that leave others behind pass
    // by. The game event goes out before SE_Killed is sent through the controller.
    if (event.code == SimEvent::SE_MemberLeft && GetSquad().GetMemberCount() == 0)
    {
        SendGameEvent(GameEventSys::GE_SquadKilled, GetSquad(), event.values[0]);
        SimEvent killed(SimEvent::SE_Killed);
        killed.flags[0] = 1;
        SendEvent(killed);
    }
    else if (event.code == SimEvent::SE_CreationFinished)
    {
        ModMatchRules::Instance().NotifySquadAdded(GetSquad());
        SendGameEvent(GameEventSys::GE_SquadCreated, GetSquad(), 0);
    }
    else if (event.code == SimEvent::SE_GameLoaded)
    {
        // A loaded squad is announced to the match rules just as a new one is, but no
        // GE_SquadCreated is sent for it.
        ModMatchRules::Instance().NotifySquadAdded(GetSquad());
        // The ids wait until this event because they are looked up in the world, where the
        // entities they name must already exist.
        ResolveGroup(m_loadedEnemies, m_closeEnemies);
        ResolveGroup(m_loadedAllies, m_closeAllies);
    }
}

BaseState* ModSquadController::GetDefaultState()
{
    return ModSquadCommandPrioritizer::Instance().GetIdleState(*this);
}

void ModSquadController::PreStep()
{
    SquadController::PreStep();
    ScanCloseEnemies();
}

// The plain average of the members' ground positions. The result's y holds the world z, so
// distances to it must compare z with y. Members at (0, 0) and (6, 8) give (3, 4); a squad without
// members gives (0, 0).
Math::Vector2f ModSquadController::GetSquadPosition2D() const
{
    Math::Vector2f sum{0.0f, 0.0f};
    size_t count = 0;
    AnySquadMember(&GetSquad(), false,
                   [&](const Entity* entity)
                   {
                       sum.x += entity->GetPosition().x;
                       sum.y += entity->GetPosition().z;
                       ++count;
                       return false;
                   });
    if (count != 0)
    {
        sum.x /= static_cast<float>(count);
        sum.y /= static_cast<float>(count);
    }
    return sum;
}

// Rebuilds both lists around the squad's centre. Once a scan is due, the lists are cleared before
// any later exit, so a scan that stops early leaves them empty rather than stale.
void ModSquadController::ScanCloseEnemies()
{
    // Runs on every step, not just when a scan is due, so a squad that has lost its members drops
    // its lists at once. It also guarantees a first member for the front() call further down.
    if (!AnySquadMember(&GetSquad(), false, [](const Entity*) { return true; }))
    {
        m_closeEnemies.Clear();
        m_closeAllies.Clear();
        return;
    }
    if (++m_scanTickCount < kScanInterval)
    {
        return;
    }
    m_scanTickCount = 0;
    CollectMembers(GetSquad(), m_scanMembers);
    const std::vector<Entity*>& members = m_scanMembers;
    m_closeEnemies.Clear();
    m_closeAllies.Clear();

    const uint32_t owner = GetSquad().GetOwnerID();
    const auto* behaviour = static_cast<const SquadCombatBehaviourExt*>(QI(SEXTID_CombatBehaviour));
    PlayerMask enemies;
    uint32_t enemyBits = CollectPlayers(owner, WorldBase::REL_Enemy, &enemies);
    // Adding allies to the same mask makes the single enemy query below return both. Allied units
    // close by may then appear in both lists.
    if (behaviour != nullptr && behaviour->IsBerserk())
    {
        // A berserk squad counts its allies' units among its enemies.
        enemyBits |= CollectPlayers(owner, WorldBase::REL_Ally, &enemies);
    }
    // With no player to fight, the scan ends here and the ally list stays empty as well.
    if (enemyBits == 0)
    {
        return;
    }
    const BlueprintAccess& blueprints = BlueprintAccess::Instance();
    const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
    float range = GetMaxWeaponRange(members);
    // Tested before the leash and the tuning minimum can raise the range. Members without any
    // weapon reach therefore find nobody, even with a leash of 20.
    if (range <= 0.0f)
    {
        return;
    }
    const float leash = behaviour != nullptr
                            ? behaviour->GetMeleeLeashDistance()
                            : blueprints.GetValue(blueprint, "squad_combat_behaviour_ext",
                                                  "melee_leash_distance", 0.0f);
    range = std::max(range, leash);
    range = std::max(range, blueprints.GetTuningValue("combat", "target_scan_min_distance", 0.0f));

    const Math::Vector2f centre = GetSquadPosition2D();
    float spread = 0.0f;
    // The distance from the centre to the farthest member. Adding it to the radius lets one circle
    // cover what the outermost member can reach. Members at (0, 0) and (6, 8) have their centre at
    // (3, 4) and a spread of 5.
    for (const Entity* entity : members)
    {
        const float dx = entity->GetPosition().x - centre.x;
        const float dz = entity->GetPosition().z - centre.y;
        spread = std::max(spread, std::sqrt(dx * dx + dz * dz));
    }
    // Caps the circle when members are scattered far apart, since the query would otherwise grow
    // with their distance. Beyond the cap, enemies near outlying members can be missed.
    if (spread > kMaxScanSpread)
    {
        g_World->LogControl(FourLetterID("SE10"));
        spread = kMaxScanSpread;
    }
    const Math::Vector3f& size = members.front()->GetSize();
    // Half the problem is the member's own size, taken from the first member only. A size of 3 by
    // 4 gives 5; with a range of 30 and a spread of 5 the search radius is 40.
    const float radius = std::sqrt(size.x * size.x + size.z * size.z);
    m_cachedMaxRange = radius + range + spread;

    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(Math::Circlef{centre, m_cachedMaxRange},
                                                0xFFFFFFFFu, hits, nullptr, &enemies);
    for (const CollisionSystem::Hit& hit : hits)
    {
        // Until the weapons come, every live enemy in reach can be attacked.
        if (hit.entity->IsAliveAndSpawned() && hit.entity->GetSquadID() != GetSquad().GetID())
        {
            m_closeEnemies.Add(hit.entity);
        }
    }

    PlayerMask allies;
    CollectPlayers(owner, WorldBase::REL_Ally, &allies);
    const float callForHelp = behaviour != nullptr
                                  ? behaviour->GetCallForHelpDistance()
                                  : blueprints.GetValue(blueprint, "squad_combat_behaviour_ext",
                                                        "call_for_help_distance", 0.0f);
    // The search for allies has its own distance, at least 5, and does not depend on weapon range.
    // A call-for-help distance of 2 is raised to 5, and spread and radius are added after that.
    const float helpDistance = std::max(callForHelp, 5.0f);
    // The buffer is reused, so the enemy hits are removed before the ally query; otherwise they
    // could end up among the allies.
    hits.clear();
    g_World->GetCollisionSystem().QueryEntities(
        Math::Circlef{centre, helpDistance + spread + radius}, 0xFFFFFFFFu, hits, nullptr, &allies);
    for (const CollisionSystem::Hit& hit : hits)
    {
        if (hit.entity->GetSquadID() != GetSquad().GetID())
        {
            m_closeAllies.Add(hit.entity);
        }
    }
}

// Worked out afresh from the current relationships on each call. Allies are not included even when
// the squad is berserk, so this can differ from the players the scan searched for.
uint32_t ModSquadController::GetEnemyMaskBits() const
{
    const uint32_t owner = GetSquad().GetOwnerID();
    if (owner == Player::InvalidID)
    {
        return 10000;
    }
    return CollectPlayers(owner, WorldBase::REL_Enemy, nullptr);
}

bool ModSquadController::Save(fs::Chunky& chunky) const
{
    if (!SquadController::Save(chunky))
    {
        return false;
    }
    try
    {
        // The order of the fields is the file format: counter, range, enemies, allies. Load reads
        // them in the same order, so a change here needs the same change there and a new chunk
        // version.
        chunky.WriteDataChunk("SQCE", kCloseEnemiesChunkVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        out.WriteUInt32(m_scanTickCount);
        out.WriteFloat(m_cachedMaxRange);
        WriteGroup(out, m_closeEnemies);
        WriteGroup(out, m_closeAllies);
        chunky.PopChunk();
        return true;
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("SIM -- ModSquadController::Save - %s", error.what());
        return false;
    }
}

// Reads into local variables and sets the scan fields only once the whole chunk has been read, so
// a refused value or a stream error leaves them as they were.
bool ModSquadController::Load(fs::Chunky& chunky)
{
    if (!SquadController::Load(chunky))
    {
        return false;
    }
    try
    {
        fs::Chunky::ChunkHeader header;
        // The next chunk is only peeked at, so one that belongs to someone else stays unread for
        // its own reader.
        if (!chunky.PeekNextChunk(header) || header.GetId() != fs::ChunkId("SQCE") ||
            header.IsFolder())
        {
            return true;  // saved before the scan was kept: it starts again
        }
        chunky.ReadDataChunk("SQCE", kCloseEnemiesChunkVersion);
        const uint32_t tick = chunky.GetAdapter().ReadUInt32();
        const float range = chunky.GetAdapter().ReadFloat();
        // The counter is checked against the range the scan itself keeps it in, and the finite
        // test is needed because a NaN would pass the comparison with zero.
        if (tick >= kScanInterval || !std::isfinite(range) || range < 0.0f)
        {
            dbTracef("SIM -- ModSquadController::Load - squad %u: scan tick %u or range %g refused",
                     GetSquad().GetID(), tick, static_cast<double>(range));
            return false;
        }
        std::vector<uint32_t> enemies = ReadGroupIds(chunky);
        std::vector<uint32_t> allies = ReadGroupIds(chunky);
        chunky.PopChunk();
        m_scanTickCount = tick;
        m_cachedMaxRange = range;
        m_closeEnemies.Clear();
        m_closeAllies.Clear();
        // Kept as ids until OnEvent receives SE_GameLoaded; the live groups stay empty up to then.
        m_loadedEnemies = std::move(enemies);
        m_loadedAllies = std::move(allies);
        return true;
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("SIM -- ModSquadController::Load - %s", error.what());
        return false;
    }
}

void ModSquadController::GetSyncToken(CRCBlock& block) const
{
    SquadController::GetSyncToken(block);
    // The scan details are added only at checking level 1; at other levels the token holds just
    // the base class's part.
    if (g_World == nullptr || g_World->SyncCheckingLevel() != 1)
    {
        return;
    }
    // The keys are looked up once and kept for later calls, as this code may run for many squads.
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("CloseEnemies");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("ID");
    static const Dictionary::Key s_range = keyedCRCEntry::s_dictionary.GetKey("Cached Max Range");
    static const Dictionary::Key s_tick = keyedCRCEntry::s_dictionary.GetKey("ScanTickCount");
    static const Dictionary::Key s_mask = keyedCRCEntry::s_dictionary.GetKey("Enemy Mask");
    // The values go in between the push and the matching pop. Ids are added in list order, so the
    // same enemies found in a different order would not be entered in the same sequence.
    PushCRCSection(block, s_section);
    for (uint32_t id : m_closeEnemies.GetIDs())
    {
        AddCRCValue(block, s_id, id);
    }
    AddCRCValues(block, CRCField{s_range, m_cachedMaxRange}, CRCField{s_tick, m_scanTickCount},
                 CRCField{s_mask, GetEnemyMaskBits()});
    PopCRCSection(block);
}
