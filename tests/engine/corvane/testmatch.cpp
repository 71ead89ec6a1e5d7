/*
 * Plays a scripted match and returns one checksum of the world before the first step and one after
 * each step, so that two runs can be compared tick by tick. The world's constructor builds
 * terrain, players, squads and entities in a fixed order; each step then draws goals from the
 * random stream and issues squad commands. A command passes the prioritizer, enters the move
 * state, and from there becomes a goal for each member's dynamics, which walk until they report
 * arrival. Query answers and conversion results are folded into player counters, because the
 * players' sync tokens carry those counters into the checksum. A change in the number or order of
 * random draws changes the results from that tick on.
 */
#include "engine/corvane/testmatch.h"

#include <bit>
#include <memory>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/corvaneinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/entity/entityfactory.h"
#include "engine/corvane/player.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/squad/squadfactory.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/state/commandprioritizer.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/math/scalar.h"
#include "engine/tessar/scheduler.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "terrainfixture.h"

namespace corvanetest
{
namespace
{
constexpr uint32_t kMoveCommand = 60;
constexpr int32_t kMoveStateID = 2;
// Between two rounds of orders, 40 ticks apart, an entity covers at most 40 * 0.35 = 14 units, so
// a distant goal is still being walked to when the next order comes.
constexpr float kWalkSpeed = 0.35f;  // per tick

// Walks in a straight line to its goal at a fixed speed, on the ground.
class WalkDynamics : public EntityDynamics
{
public:
    using EntityDynamics::EntityDynamics;

    int32_t GetDynamicsType() const override { return DT_Ground; }
    void RequestMove(const Target& target) override
    {
        // The height of the goal is stored but plays no part in the walk: Simulate works on x and
        // z alone, with z as the second component of its 2D vectors.
        m_goal = target.GetPosition();
        m_arrived = false;
    }
    int32_t GetMoveResult() const override { return m_arrived ? MR_Arrived : MR_Moving; }
    bool NeedsSimulate() const override { return true; }
    void Simulate() override
    {
        // The step that arrives still records its last displacement as velocity, so the movement
        // is reset one tick later, here.
        if (m_arrived)
        {
            ResetMovement();
            return;
        }
        const Math::Vector2f at = GetEntity().GetPosition2D();
        const Math::Vector2f to = Math::Vector2f{m_goal.x, m_goal.z} - at;
        const float distance = Math::SqrtF(Math::LengthSq(to));
        Math::Vector2f next{m_goal.x, m_goal.z};
        // A goal farther than one step is approached by exactly one step; a nearer one is hit
        // exactly, so there is no overshoot or jitter. From a distance of 1.0 the steps are 0.35,
        // 0.35 and the remaining 0.30. The test also keeps a distance of zero out of the division
        // below.
        if (distance > kWalkSpeed)
        {
            next = at + to * (kWalkSpeed / distance);
            RequestEntityFacing(to);
        }
        else
        {
            m_arrived = true;
        }
        // Velocity is the displacement of this tick, not a rate per second, and is shorter than
        // kWalkSpeed on the step that arrives.
        GetMovement().velocity = next - at;
        GetMovement().speed = Math::SqrtF(Math::LengthSq(GetMovement().velocity));
        RequestTeleport(next, true);
    }
    void GetSyncToken(CRCBlock& block) const override
    {
        // The key is looked up once and kept for the life of the program, not once per checksum.
        static const Dictionary::Key s_arrived = keyedCRCEntry::s_dictionary.GetKey("Arrived");
        EntityDynamics::GetSyncToken(block);
        AddCRCValue(block, s_arrived, m_arrived);
    }

private:
    Math::Vector3f m_goal;
    // Starts true so that an entity without an order stands still; Simulate reads m_goal only
    // after RequestMove has set it and cleared this flag.
    bool m_arrived = true;
};

// Counts the ticks its entity stood still; executes every step.
class IdleCountExt : public EntityExtension
{
public:
    explicit IdleCountExt(EntityController& controller)
        : EntityExtension(controller, EXTF_ExecuteAtStart)
    {
    }
    int32_t GetExtensionID() const override { return 3; }
    const char* GetName() const override { return "IdleCountExt"; }
    void OnEvent(const SimEvent& event) override
    {
        if (event.code == SimEvent::SE_Execute)
        {
            const EntityDynamics* dynamics = GetController().GetDynamics();
            // The conditional applies to the whole && expression, so an entity without dynamics
            // adds 0, just like a moving one.
            m_idleTicks += dynamics != nullptr && !dynamics->IsMoving() ? 1u : 0u;
        }
    }
    void GetSyncToken(CRCBlock& block) const override
    {
        static const Dictionary::Key s_type =
            keyedCRCEntry::s_dictionary.GetKey("Type: IdleCountExt");
        static const Dictionary::Key s_idle = keyedCRCEntry::s_dictionary.GetKey("IdleTicks");
        EntityExtension::GetSyncToken(block);
        // The section opened here must be closed by the pop below, with the counter written
        // between them; the base class's values stay outside it.
        PushCRCSection(block, s_type);
        AddCRCValue(block, s_idle, m_idleTicks);
        PopCRCSection(block);
    }

private:
    uint32_t m_idleTicks = 0;
};

// Sends each member to the target, spread on a small square, and ends when all have arrived.
class MoveState : public BaseState
{
public:
    MoveState() : BaseState(kMoveStateID, "MoveState")
    {
        // The first argument is the state's number, and the handlers name their successor by it:
        // Start returns 1 to go on to the walk state registered below.
        AddInternalState(
            0, 0, IK_Plain, [this](const Event& e) { return Start(e); }, "start");
        AddInternalState(
            1, 0, IK_Plain, [this](const Event& e) { return Walk(e); }, "walk");
    }

private:
    // Reads the command on the enter event and gives each member its spot. Entering without a
    // command, or with one whose data cannot be read, ends the state; any other event leaves it
    // where it is.
    int32_t Start(const Event& event)
    {
        SingleTargetData data;
        if (event.type != SEV_Enter || GetCommand() == nullptr ||
            !SingleTargetData::Read(*GetCommand(), data))
        {
            return event.type == SEV_Enter ? END_STATE : NO_TRANSITION;
        }
        const Math::Vector3f goal = data.GetTarget().GetPosition();
        const Squad& squad = static_cast<SquadController*>(GetController())->GetSquad();
        // The offset is added to x and taken from z, so a goal at (10, 10) gives four members (10,
        // 10), (11.5, 8.5), (13, 7) and (14.5, 5.5).
        float offset = 0.0f;
        for (uint32_t id : squad.GetMemberIDs())
        {
            Entity* member = g_World->GetEntityFromID(id);
            if (member != nullptr && member->GetController()->GetDynamics() != nullptr)
            {
                Target spot;
                spot.SetPosition({goal.x + offset, goal.y, goal.z - offset});
                member->GetController()->GetDynamics()->RequestMove(spot);
            }
            // Advances for a member that was not found as well, so the spots of the later members
            // do not depend on whether an earlier one still exists.
            offset += 1.5f;
        }
        return 1;
    }
    // Polls the members on each update and ends once none is still moving. A member that no longer
    // exists is skipped, since waiting for a deleted entity would never end; a squad without
    // members ends at once.
    int32_t Walk(const Event& event)
    {
        if (event.type != SEV_Update)
        {
            return NO_TRANSITION;
        }
        const Squad& squad = static_cast<SquadController*>(GetController())->GetSquad();
        for (uint32_t id : squad.GetMemberIDs())
        {
            const Entity* member = g_World->GetEntityFromID(id);
            if (member != nullptr && member->GetController()->GetDynamics()->GetMoveResult() !=
                                         EntityDynamics::MR_Arrived)
            {
                return NO_TRANSITION;
            }
        }
        return END_STATE;
    }
};

// Chooses the state for a squad command. It reads the target data just to check them and discards
// the result; MoveState::Start reads them again from the command.
class MovePrioritizer : public CommandPrioritizer
{
public:
    BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) override
    {
        SingleTargetData data;
        if (command.GetCommandID() != kMoveCommand || !SingleTargetData::Read(command, data))
        {
            return nullptr;
        }
        // Looks the state up by the id that MoveState passes to its base, so the two must keep
        // using the same constant.
        return controller.QIState(kMoveStateID);
    }
};

// Carries the results of the step's queries into the checksum: a value that reaches these two
// counters is compared between runs, one that does not would go unnoticed.
class MatchPlayer : public Player
{
public:
    using Player::Player;
    void GetSyncToken(CRCBlock& block) const override
    {
        static const Dictionary::Key s_seen = keyedCRCEntry::s_dictionary.GetKey("SeenCount");
        static const Dictionary::Key s_group = keyedCRCEntry::s_dictionary.GetKey("GroupCount");
        Player::GetSyncToken(block);
        AddCRCValue(block, s_seen, seen);
        AddCRCValue(block, s_group, groupCount);
    }
    uint32_t seen = 0;
    uint32_t groupCount = 0;
};

// One object serves as the engine interface and as both factories. The two CreateController
// overloads are told apart by their parameter, Entity or Squad.
class MatchFactories : public CorvaneInterface, public EntityFactory, public SquadFactory
{
public:
    EntityFactory* GetEntityFactory() override { return this; }
    SquadFactory* GetSquadFactory() override { return this; }

    std::unique_ptr<EntityController> CreateController(Entity& entity) override
    {
        auto controller =
            std::make_unique<EntityController>(entity, std::make_unique<WalkDynamics>(entity));
        // The extension takes a reference to its controller, so the controller has to exist before
        // the extension can be made.
        controller->AddExtension(std::make_unique<IdleCountExt>(*controller));
        return controller;
    }
    std::unique_ptr<SquadController> CreateController(Squad& squad) override
    {
        auto controller = std::make_unique<SquadController>(squad);
        controller->AddState(new MoveState(), true);
        // Every squad controller gets the address of the same prioritizer, which works because
        // MovePrioritizer keeps no data between calls.
        controller->GetStateProcessor().SetPrioritizer(&m_prioritizer);
        return controller;
    }

private:
    MovePrioritizer m_prioritizer;
};

class MatchWorld : public World
{
public:
    // Runs before the members are destroyed, so the base class no longer points at the terrain
    // when m_terrain frees it.
    ~MatchWorld() override { World::SetTerrain(nullptr); }
    explicit MatchWorld(const MatchOptions& options)
    {
        // Has to come before any squad or entity is created, since their controllers come from
        // these factories.
        SetCorvaneInterface(&m_factories);
        SetRandomSeed(options.seed);
        // The sloped ground rises along x with ripples along z; the flat one is 100 x 100.
        m_terrain = options.sloped ? MakeTerrain(255, 255,
                                                 [](uint32_t column, uint32_t row) {
                                                     // Column 10, row 9 gives 2.5 + 0.1 * 2 = 2.7. The
                                                     // ripple climbs from 0 to 0.6 over seven rows and
                                                     // then drops back to 0.
                                                     return 0.25f * static_cast<float>(column) +
                                                            0.1f * static_cast<float>(row % 7);
                                                 })
                                   : MakeTerrain(101, 101, [](uint32_t, uint32_t) { return 0.0f; });
        SetTerrain(m_terrain.get());
        for (uint32_t p = 0; p < 2; ++p)
        {
            AddPlayer(std::make_unique<MatchPlayer>(Player::Base_PlayerID + p));
        }
        for (uint32_t s = 0; s < 3; ++s)
        {
            // Squads 0 and 2 go to the first player and squad 1 to the second.
            const uint32_t owner = Player::Base_PlayerID + (s % 2);
            Squad* squad = CreateSquad(nullptr, owner);
            for (uint32_t e = 0; e < 4; ++e)
            {
                // Each squad stands on a diagonal: the first from (-30, -10) to (-24, -1), the
                // last from (10, -10) to (16, -1), which lies well inside the flat field's 50
                // units on either side of the origin.
                const Math::Vector3f at{
                    -30.0f + 20.0f * static_cast<float>(s) + 2.0f * static_cast<float>(e), 0.0f,
                    -10.0f + 3.0f * static_cast<float>(e)};
                Entity* entity = CreateEntity(nullptr, owner, at);
                entity->SetEntityFlag(Entity::EF_Alive);
                squad->AddEntity(*entity);
                SpawnEntity(*entity, at);
                entity->GetController()->GetDynamics()->SnapPosition();
                m_alive.Add(entity);
            }
        }
    }

    // Orders, deaths and queries of the step, all from the synchronised stream and in id order.
    void OnSimulate() override
    {
        const uint32_t tick = GetTick();
        // Ticks 0, 40, 80 and so on give orders. Those at 40, 120, 200 are queued, the others are
        // not, so both ways of issuing a command are exercised.
        if (tick % 40 == 0)
        {
            for (Squad* squad : GetSquadsInIdOrder())
            {
                Target goal;
                // The braces matter: a braced list is evaluated from left to right, so x is drawn
                // before z in every build. Plain function arguments have no fixed order, and the
                // two builds could then draw differently.
                goal.SetPosition({GetRandRange(-40.0f, 40.0f, FourLetterID("GOLX")), 0.0f,
                                  GetRandRange(-40.0f, 40.0f, FourLetterID("GOLZ"))});
                const bool queued = tick % 80 == 40;
                auto command = WorldDoCommandSquad(kMoveCommand, queued,
                                                   GetPlayerFromID(squad->GetOwnerID()), *squad);
                // The target must be written before DoCommand, because the prioritizer and the
                // move state read it back from the command.
                SingleTargetData(goal).Write(*command);
                DoCommand(*command);
            }
        }
        // The counter is the tick before it advances, so a match needs more than 150 ticks to see
        // the first death and more than 220 for the second.
        if (tick == 150 || tick == 220)
        {
            // A member of the first squad dies and is deleted in the same step.
            const std::vector<uint32_t>& members = GetSquadsInIdOrder().front()->GetMemberIDs();
            if (!members.empty())
            {
                Entity* victim = GetEntityFromID(members.front());
                KillEntity(*victim, 0, false);
                DeleteEntity(victim->GetID());
            }
        }
        for (size_t i = 0; i < GetPlayerCount(); ++i)
        {
            auto* player = static_cast<MatchPlayer*>(GetPlayerAt(i));
            PlayerMask enemies;
            // Picks the other of two players: index 0 gives Base_PlayerID + 1 and index 1 gives
            // Base_PlayerID. The formula holds for exactly two players.
            enemies.Add(Player::Base_PlayerID + 1 - static_cast<uint32_t>(i));
            std::vector<CollisionSystem::Hit> hits;
            GetCollisionSystem().QueryEntities(Math::Spheref{{0.0f, 0.0f, 0.0f}, 25.0f},
                                               CollisionSystem::kAllAttributes, hits, nullptr,
                                               &enemies);
            player->seen += static_cast<uint32_t>(hits.size());
            for (const CollisionSystem::Hit& hit : hits)
            {
                // Adding the ids makes a different set of entities visible even when the number of
                // hits is equal. The sum does not depend on the order of the hits.
                player->seen += hit.entity->GetID();
            }
            player->groupCount = static_cast<uint32_t>(m_alive.GetCount());
        }
        // The conversions and the terrain normal reach the checksum too, so that the -O0 and
        // -O2 builds are compared on them.
        auto* first = static_cast<MatchPlayer*>(GetPlayerAt(0));
        // The two draws serve twice, as input of the conversions and as a query point: x becomes
        // seconds * 9, within 45 of the origin, and z becomes degrees - 40, within 40, so the
        // point lies on either terrain.
        const float seconds = GetRandRange(-5.0f, 5.0f, FourLetterID("SECS"));
        const float degrees = GetRandRange(0.0f, 80.0f, FourLetterID("DEGS"));
        float height = 0.0f;
        Math::Vector3f normal;
        GetCollisionSystem().QueryTerrainHeightNormal(seconds * 9.0f, degrees - 40.0f,
                                                      CollisionSystem::QT_All, height, normal);
        // And a ray of the terrain's own walk, down and across from the same point.
        const SimTerrainRayResult ray = GetTerrain()->IntersectRay(
            {seconds * 9.0f, 60.0f, degrees - 40.0f}, {7.0f, -80.0f, -3.0f}, false, 0.0f);
        // Floats are added by bit pattern, so a difference in the last bit shows; converting them
        // to integers would round it away. The unsigned sum may wrap, which is well defined and
        // the same in each build.
        first->seen += static_cast<uint32_t>(SecondsToTicks()(seconds)) +
                       std::bit_cast<uint32_t>(DegreesToSlope()(degrees)) +
                       std::bit_cast<uint32_t>(DegreesToRadians()(degrees)) +
                       std::bit_cast<uint32_t>(height) + std::bit_cast<uint32_t>(normal.x) +
                       std::bit_cast<uint32_t>(normal.z) + std::bit_cast<uint32_t>(ray.hit.y) +
                       std::bit_cast<uint32_t>(ray.normal.x) + static_cast<uint32_t>(ray.surface);
    }

private:
    MatchFactories m_factories;
    std::unique_ptr<Dirt::Terrain> m_terrain;
    // Declared last and therefore destroyed first, while the terrain and the factories still
    // exist.
    EntityGroupObs m_alive{*this, 12};
};

// Uses a new block for each call, so a checksum describes the present state alone and not the ones
// taken before it.
uint32_t Checksum(const World& world)
{
    CRCBlock block;
    world.GetSyncToken(block);
    return block.GetCRCValue();
}
}  // namespace

std::vector<uint32_t> RunTestMatch(const MatchOptions& options)
{
    std::vector<uint32_t> checksums;
    Tessar::Scheduler* scheduler = options.stepOnWorker ? Tessar::Scheduler::Create(1) : nullptr;
    {
        MatchWorld world(options);
        // Taken before any step, which makes the result one longer than the number of ticks: 300
        // ticks give 301 checksums.
        checksums.push_back(Checksum(world));
        // The stream is unlocked just for the stepping, as OnSimulate draws from it, and locked
        // again before the world goes.
        world.UnLockRandom();
        for (uint32_t tick = 0; tick < options.ticks; ++tick)
        {
            if (scheduler != nullptr)
            {
                // Waiting here keeps the step and the checksum below from overlapping, and keeps
                // the world referenced by the job alive until it is done. The mask has bit 1 set,
                // for worker 1.
                scheduler->Wait(scheduler->Schedule([&world] { world.Simulate(); }, 1u << 1));
            }
            else
            {
                world.Simulate();
            }
            checksums.push_back(Checksum(world));
        }
        world.LockRandom();
    }
    if (scheduler != nullptr)
    {
        // Comes after the inner scope has closed, so the world is destroyed while the scheduler
        // still exists.
        Tessar::Scheduler::Destroy();
    }
    return checksums;
}

// Executes the command without stepping the world, so a difference between the two checksums comes
// from the command alone and not from movement or random draws.
std::pair<uint32_t, uint32_t> ChecksumsAroundMoveCommand(uint8_t dataType,
                                                         const std::vector<uint8_t>& data)
{
    MatchWorld world(MatchOptions{});
    const uint32_t before = Checksum(world);
    Squad& squad = *world.GetSquadsInIdOrder().front();
    auto command =
        WorldDoCommandSquad(kMoveCommand, false, world.GetPlayerFromID(squad.GetOwnerID()), squad);
    // Sets the bytes directly instead of through SingleTargetData::Write, which lets a caller pass
    // records that are cut short or malformed.
    command->SetCustomDataRaw(dataType, data.data(), data.size());
    world.DoCommand(*command);
    return {before, Checksum(world)};
}
}  // namespace corvanetest
