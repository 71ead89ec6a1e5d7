/*
 * Handles the close stage of squad melee: walking into contact with the opponent, spreading out
 * members that crowd each other and backing off those too close. HasWorkFor claims the members;
 * Update takes each through a fixed series of checks, asks GetMeleeMoveStatus how its move stands,
 * and calls MoveMember or starts a wait. A wait in m_timers blocks new moves until it runs out,
 * when the member's ID passes to m_readyToMoveAgain and buys it one more move. Both lists are
 * saved and enter the sync token.
 */
#include "game/gamemod/simulation/states/meleemovetostate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/meleeorders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{
// One count for all instances of the state; it is neither saved nor part of the sync token.
uint32_t g_sidesteps = 0;

// Logs how far a member got through Update: the step is added to a base ID, so steps 1 to 9 give
// distinct entries.
void Mark(uint32_t step)
{
    if (g_World != nullptr)
    {
        g_World->LogControl(FourLetterID(0x4D4D5430u + step));
    }
}

// Whether the member faces the point within 5 degrees (a distance below 1e-6 counts).
bool Faces(const Entity& member, const Math::Vector3f& point)
{
    const float dx = point.x - member.GetPosition().x;
    const float dz = point.z - member.GetPosition().z;
    const float length = Numbrel::Sqrt(dx * dx + dz * dz);
    const Math::Vector3f& heading = member.GetHeading();
    const float headingLength = Numbrel::Sqrt(heading.x * heading.x + heading.z * heading.z);
    // A heading of almost no length counts as facing too; both lengths are divisors below.
    if (length < 1e-6f || headingLength < 1e-6f)
    {
        return true;
    }
    float cosine = (dx * heading.x + dz * heading.z) / (length * headingLength);
    // Rounding can push the ratio just past 1, where the arc cosine is undefined.
    cosine = std::clamp(cosine, -1.0f, 1.0f);
    // The angle is taken on the ground plane. With heading (0, 1), a point offset by (1, 20) is
    // 2.9 degrees off and passes; (1, 10) is 5.7 degrees off and fails.
    return Numbrel::Acos(cosine) <= 0.08726646f;
}

// True only with a blocker found, so a caller that gets true may use the entity returned through
// `by`. Pass null when only the answer matters.
bool IsCrowded(const Entity& member, const Entity& opponent, float allowance, Entity** by)
{
    Entity* blocker = nullptr;
    const bool crowded = FindMeleeBlocker(&member, &opponent, blocker, allowance);
    if (by != nullptr)
    {
        *by = blocker;
    }
    return crowded && blocker != nullptr;
}

// Without a melee extension tooClose is not written, so callers set it to false first.
bool InContact(const Entity& member, float allowance, bool* tooClose)
{
    const MeleeExt* melee = MeleeExt::Of(member);
    return melee != nullptr && melee->IsInMeleeContact(allowance, tooClose);
}
}  // namespace

MeleeMoveToState::MeleeMoveToState() : SquadParallelState(PSID_MeleeMoveTo) {}

bool MeleeMoveToState::HasWorkFor(const Entity& member) const
{
    if (MeleeExt::Of(member) == nullptr || CombatExt::Of(member) == nullptr)
    {
        return false;
    }
    const Entity* opponent = GetMeleeOpponent(member);
    if (opponent == nullptr)
    {
        return false;
    }
    const bool elsewhere = IsWalkingElsewhere(member, opponent);
    bool tooClose = false;
    // Out of contact, a member is claimed unless it is too close and already walking elsewhere,
    // since that walk may be the one backing it off. In contact, only a crowded member that is not
    // walking elsewhere has work.
    if (!InContact(member, kContactAllowance, &tooClose))
    {
        return !tooClose || !elsewhere;
    }
    return !elsewhere && IsCrowded(member, *opponent, kContactAllowance, nullptr);
}

void MeleeMoveToState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    std::vector<savedmembers::IdTicks> waits;
    waits.reserve(m_timers.size());
    for (const auto& [entityID, ticks] : m_timers)
    {
        waits.push_back({entityID, ticks});
    }
    // Both lists go out in one transfer, waits first; LoadFrom has to read them in that order.
    stream.Transfer(waits, savedmembers::Wrap<savedmembers::Id>(m_readyToMoveAgain));
}

void MeleeMoveToState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    std::vector<savedmembers::IdTicks> waits;
    std::vector<savedmembers::Id> ready;
    stream.Transfer(waits, ready);
    m_timers.clear();
    for (const savedmembers::IdTicks& wait : waits)
    {
        m_timers.emplace_back(wait.entityID, wait.ticks);
    }
    m_readyToMoveAgain = savedmembers::Unwrap<uint32_t>(ready);
}

// Waits and ready marks from an earlier run must not carry over into a new one.
void MeleeMoveToState::Enter()
{
    SquadParallelState::Enter();
    m_timers.clear();
    m_readyToMoveAgain.clear();
}

bool MeleeMoveToState::HasTimer(uint32_t entityID) const
{
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [entityID](const auto& timer) { return timer.first == entityID; });
}

// Uses the mark up: a finished wait allows a single extra move, not one on every update.
bool MeleeMoveToState::TakeReady(uint32_t entityID)
{
    const auto found = std::find(m_readyToMoveAgain.begin(), m_readyToMoveAgain.end(), entityID);
    if (found == m_readyToMoveAgain.end())
    {
        return false;
    }
    m_readyToMoveAgain.erase(found);
    return true;
}

int32_t MeleeMoveToState::GetMeleeMoveStatus(const Entity& member, const Entity& opponent,
                                             bool crowded) const
{
    const EntityController* controller = member.GetController();
    const auto* move = controller != nullptr
                           ? ExtensionCast<const StateMove*>(controller->QIState(ESID_Move))
                           : nullptr;
    // With no move state to judge, the member is left as it is.
    if (move == nullptr)
    {
        return MS_LeaveAlone;
    }
    const Target& target = move->GetTarget();
    const bool other =
        target.GetKind() != Target::TK_Entity || target.GetObjectID() != opponent.GetID();
    // A move with an approach distance or a speed factor is not the plain walk this state gives.
    const bool plain =
        move->GetOrder().approachDistance == 0.0f && move->GetOrder().speedMultiplier == 1.0f;
    // Past this test the walk is plain and has a target, and it is either running towards this
    // opponent or the member is crowded. So a running sidestep is left alone while the crowding
    // lasts and replaced by a new move once it ends.
    if ((!move->IsActive() && !crowded) || !plain || target.GetKind() == Target::TK_None ||
        (other && !crowded))
    {
        return MS_Move;
    }
    const int32_t exit = move->IsActive() ? StateMove::MES_Invalid : move->GetMoveExitState();
    // The range test relies on the path failure values lying next to each other in the enum. An
    // inactive move gets this far only for a crowded member; an uncrowded one has already been
    // told to move.
    if (exit >= StateMove::MES_CantPathToTargetEntity &&
        exit <= StateMove::MES_CantPathToTargetBuilding)
    {
        return MS_Failed;
    }
    return move->IsActive() ? MS_LeaveAlone : MS_Move;
}

// Tries three moves in order: a sidestep away from a crowding mate, a step back from an opponent
// too close, then the plain walk to the opponent. The first that applies is the only order given.
void MeleeMoveToState::MoveMember(Entity& member, const Entity& opponent) const
{
    Entity* mate = nullptr;
    if (IsCrowded(member, opponent, kContactAllowance, &mate) && g_World != nullptr)
    {
        const float angle =
            g_World->GetRandRange(-kSidestepAngle, kSidestepAngle, FourLetterID(0x4F564C50u));
        // The direction points from the mate to the member, so the step leads away from the mate.
        float dx = member.GetPosition().x - mate->GetPosition().x;
        float dz = member.GetPosition().z - mate->GetPosition().z;
        const float length = Numbrel::Sqrt(dx * dx + dz * dz);
        if (length > 1e-6f)
        {
            dx /= length;
            dz /= length;
        }
        else
        {
            // Both on one spot give no direction, so a fixed one stands in and the division by
            // zero is avoided.
            dx = 1.0f;
            dz = 0.0f;
        }
        const float c = Numbrel::Cos(angle);
        const float s = Numbrel::Sin(angle);
        Math::Vector3f point = member.GetPosition();
        // Rotates the unit direction by the random angle. For direction (1, 0), an angle of 0
        // steps straight along x, and one of 0.5236 would step along (0.866, 0.5), each scaled by
        // kSidestepDistance.
        point.x += (dx * c - dz * s) * kSidestepDistance;
        point.z += (dx * s + dz * c) * kSidestepDistance;
        GroundDynamicsUtils::ClampPositionInsideWorld(point);
        ++g_sidesteps;
        OrderMeleeMove(member, nullptr, point);
        return;
    }
    // Closer than the contact distance, a walk to the opponent would end where the member
    // stands and it would never be in reach to strike: it steps back onto the contact distance
    // instead (straight back along its heading when both stand on one spot).
    bool tooClose = false;
    if (!InContact(member, kContactAllowance, &tooClose) && tooClose)
    {
        float dx = member.GetPosition().x - opponent.GetPosition().x;
        float dz = member.GetPosition().z - opponent.GetPosition().z;
        float length = Numbrel::Sqrt(dx * dx + dz * dz);
        if (length <= 1e-6f)
        {
            dx = -member.GetHeading().x;
            dz = -member.GetHeading().z;
            length = Numbrel::Sqrt(dx * dx + dz * dz);
        }
        if (length <= 1e-6f)
        {
            // Last resort when the heading has no ground length either; length becomes 1 to match
            // this unit vector.
            dx = 1.0f;
            dz = 0.0f;
            length = 1.0f;
        }
        const float contact = GetMeleeContactDistance(member, opponent);
        Math::Vector3f point = opponent.GetPosition();
        // With the opponent at x 10, the member at x 11 and a contact distance of 3, the unit
        // direction is 1 and the point is x 13.
        point.x += dx / length * contact;
        point.z += dz / length * contact;
        GroundDynamicsUtils::ClampPositionInsideWorld(point);
        OrderMeleeMove(member, nullptr, point);
        return;
    }
    OrderMeleeMove(member, &opponent, opponent.GetPosition());
}

void MeleeMoveToState::Update(const std::vector<Entity*>& members)
{
    // Timers run down before the members are looked at, so a wait that ends now already counts as
    // ready in this update. With a wait of 3 set in one update, the next two leave 2 and 1, and
    // the third reaches 0 and marks the member ready.
    for (auto& timer : m_timers)
    {
        --timer.second;
        if (timer.second <= 0)
        {
            m_readyToMoveAgain.push_back(timer.first);
        }
    }
    // Uses the same limit as the loop above, so each expired wait is handed over once and then
    // dropped.
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                  [](const auto& timer) { return timer.second <= 0; }),
                   m_timers.end());
    for (Entity* member : members)
    {
        Mark(1);
        const Entity* opponent = GetMeleeOpponent(*member);
        if (IsMeleeOrderLocked(*member) || MeleeExt::Of(*member) == nullptr ||
            CombatExt::Of(*member) == nullptr || opponent == nullptr)
        {
            continue;
        }
        Mark(2);
        const bool facing = Faces(*member, opponent->GetPosition());
        // A member still walking to the opponent without facing it is left to its walk; one that
        // faces it goes on to the checks below.
        if (IsWalkingTo(*member, *opponent) && !facing)
        {
            continue;
        }
        Mark(3);
        // Until the member can fire without setup it gets this mode change in place of a move, and
        // the test is repeated on the next update.
        if (!CanEntityFireWithoutSetup(member, false, true))
        {
            SetEntitySetupWeaponsMode(*member, 0, 0);
            continue;
        }
        Mark(4);
        if (HasTimer(member->GetID()))
        {
            const PropertyBagGroup* blueprint = member->GetBlueprint();
            // A blueprint without the value reads as 0 and never cheers. The random draw comes
            // last in the condition, so only members able to cheer use up a random number.
            if (BlueprintAccess::Instance().GetValue(blueprint, "posture_ext", "can_cheer", 0.0f) !=
                    0.0f &&
                g_World != nullptr &&
                g_World->GetRandRange(0.0f, 1.0f, FourLetterID(0x43484552u)) < kCheerChance)
            {
                Mark(5);
                if (auto* posture =
                        ExtensionCast<PostureExt*>(member->GetController()->QI(EXTID_Posture)))
                {
                    posture->Cheer();
                }
            }
            continue;
        }
        Mark(6);
        // The allowance is negated here, while MoveMember asks with it positive, so the two
        // crowding tests can differ for the same member.
        const bool crowded = IsCrowded(*member, *opponent, -kContactAllowance, nullptr);
        const int32_t status = GetMeleeMoveStatus(*member, *opponent, crowded);
        // TakeReady is reached only when the status is not MS_Move, so a ready mark is not spent
        // on a move that was due anyway. It comes before the failure branch, which lets a member
        // whose wait is over try again instead of waiting anew.
        if (status == MS_Move || TakeReady(member->GetID()))
        {
            Mark(7);
            MoveMember(*member, *opponent);
        }
        else if (status == MS_Failed)
        {
            Mark(8);
            // No duplicate can arise: a member that already has a timer left the loop body
            // earlier.
            m_timers.emplace_back(member->GetID(), kWaitTicks);
            if (!facing)
            {
                Mark(9);
                OrderMeleeFace(*member, opponent->GetPosition());
            }
        }
    }
    SquadParallelState::Update(members);
}

void MeleeMoveToState::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("MeleeMoveToState");
    static const Dictionary::Key s_timers = key("m_timers");
    static const Dictionary::Key s_count = key("Count");
    static const Dictionary::Key s_timer = key("Timer");
    static const Dictionary::Key s_entity = key("Entity ID");
    static const Dictionary::Key s_value = key("Value");
    static const Dictionary::Key s_ready = key("m_readyToMoveAgain");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    PushCRCSection(block, s_timers);
    // The count goes in ahead of the entries, and entries follow list order, so two peers match
    // only if their lists are in the same order.
    AddCRCValue(block, s_count, static_cast<uint32_t>(m_timers.size()));
    for (const auto& timer : m_timers)
    {
        PushCRCSection(block, s_timer);
        AddCRCValues(block, CRCField{s_entity, timer.first}, CRCField{s_value, timer.second});
        PopCRCSection(block);
    }
    PopCRCSection(block);
    PushCRCSection(block, s_ready);
    AddCRCValue(block, s_count, static_cast<uint32_t>(m_readyToMoveAgain.size()));
    for (uint32_t id : m_readyToMoveAgain)
    {
        AddCRCValue(block, s_entity, id);
    }
    PopCRCSection(block);
    PopCRCSection(block);
}

uint32_t MeleeMoveToState::GetSidestepCount()
{
    return g_sidesteps;
}
