/*
 * Drives members through a chain of steps, phase by phase. Start picks the plan and opens phase 0;
 * Update then syncs the member list with the squad, updates the steps in order and hands those a
 * step completes to the later steps. When the finished step holds them all, or a step has asked
 * for another phase, the current steps exit and the next phase is built. Member ids stay sorted
 * throughout, because the sync relies on binary search and merging. Running out of phases leads to
 * Stop, which leaves the processor idle.
 */
#include "game/gamemod/simulation/plans/squadplanprocessor.h"

#include <cmath>

#include <algorithm>
#include <cfloat>
#include <cinttypes>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/recycledblocks.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/plans/planstatefinished.h"
#include "game/gamemod/simulation/plans/squadplanstate.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

namespace
{

// Keeps the ground plane: world z becomes the second component and world y is dropped.
Math::Vector2f Flat(const Math::Vector3f& v)
{
    return Math::Vector2f{v.x, v.z};
}

// Scales to length 1, so (3, 4) becomes (0.6, 0.8). A vector too short to divide by, such as when
// the squad stands on its target, gives (0, 1) instead.
Math::Vector2f NormalisedOrUp(const Math::Vector2f& v)
{
    const float lengthSqr = v.x * v.x + v.y * v.y;
    if (lengthSqr <= SquadPlanProcessor::kMinDirectionLengthSqr)
    {
        return Math::Vector2f{0.0f, 1.0f};
    }
    const float length = sqrtf(lengthSqr);
    return Math::Vector2f{v.x / length, v.y / length};
}

const PropertyBagGroup* FindPlanGroup(int32_t planIndex)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
    if (manager == nullptr || planIndex < 0)
    {
        return nullptr;
    }
    return manager->GetGroup(BGT_SquadPlan, static_cast<uint32_t>(planIndex));
}
}  // namespace

SquadPlanProcessor::SquadPlanProcessor(Squad& squad, int32_t depth)
    : m_squad(squad),
      m_depth(depth),
      m_referencePosition{FLT_MAX, FLT_MAX},
      m_direction{FLT_MAX, FLT_MAX}
{
}

SquadPlanProcessor::~SquadPlanProcessor()
{
    // Steps may hold observers; they let go of them in Exit.
    ClearPhaseStates();
    // Sub-plans make and drop processors while the squads fight: the lists' storage goes back
    // to the thread's spare vectors.
    ScratchVector<std::shared_ptr<SquadPlanState>>::GiveBackStorage(m_steps);
    ScratchVector<uint32_t>::GiveBackStorage(m_members);
}

const SquadPlanBag* SquadPlanProcessor::FindRunnablePlan(int32_t planIndex)
{
    const PropertyBagGroup* group = FindPlanGroup(planIndex);
    if (group == nullptr || !group->IsLoadComplete())
    {
        return nullptr;
    }
    const SquadPlanBag* bag = Query<SquadPlanBag>(*group);
    return bag != nullptr && bag->GetPhaseCount() > 0 ? bag : nullptr;
}

void SquadPlanProcessor::Start(const Target& target, const std::vector<uint32_t>& members,
                               bool forced, int32_t planIndex)
{
    ScratchVector<uint32_t>::Reserve(m_members, members.size());
    m_members.assign(members.begin(), members.end());
    // SyncMembers searches and merges this list, so it must be ascending whatever order the caller
    // used.
    std::sort(m_members.begin(), m_members.end());
    m_target = target;
    m_forced = forced;
    // Both are taken once, at the start; they do not follow the squad as it moves, and change
    // later only through RotateDirection or a load.
    m_referencePosition = Flat(GetSquadPosition(m_squad));
    m_direction = NormalisedOrUp(Flat(target.GetPosition()) - m_referencePosition);
    m_planIndex = planIndex;
    m_preventRefund = false;
    const SquadPlanBag* plan = FindRunnablePlan(planIndex);
    if (plan == nullptr)
    {
        // The plan state refuses such plans; a nested plan that names none runs nothing.
        Stop();
        return;
    }
    // The fatal check of the family, for a group that lost its bag since.
    RequireSquadPlanBag(*FindPlanGroup(planIndex));
    m_phases = plan->GetPhases();
    StartPhase(0);
}

const SquadPlanPhase* SquadPlanProcessor::GetPhase() const
{
    if (m_phases == nullptr || m_currentPhase < 0 ||
        static_cast<size_t>(m_currentPhase) >= m_phases->size())
    {
        return nullptr;
    }
    return &(*m_phases)[static_cast<size_t>(m_currentPhase)];
}

void SquadPlanProcessor::BuildPhaseSteps(int32_t index)
{
    // Must be set before GetPhase, which reads it.
    m_currentPhase = index;
    const SquadPlanPhase* phase = GetPhase();
    m_steps.clear();
    ScratchVector<std::shared_ptr<SquadPlanState>>::Reserve(
        m_steps, (phase != nullptr ? phase->steps.size() : 0) + 1);
    if (phase != nullptr)
    {
        for (const std::shared_ptr<SquadPlanStateInfo>& info : phase->steps)
        {
            // A description may yield no state; it is then left out, so the step count can be
            // lower than the number of descriptions.
            if (std::shared_ptr<SquadPlanState> step = info->CreateState(*this))
            {
                m_steps.push_back(std::move(step));
            }
        }
    }
    // One finished step is made on first use and serves each later phase too; only its mode
    // changes. Its members therefore have to be cleared between phases, or the next phase would
    // count them as done.
    if (m_finished == nullptr)
    {
        m_finished =
            std::allocate_shared<PlanStateFinished>(RecyclingAllocator<PlanStateFinished>(), *this);
    }
    m_finished->SetMode(phase != nullptr ? phase->finishedMode : SquadPlanPhase::FM_Nothing);
    m_steps.push_back(m_finished);
}

void SquadPlanProcessor::StartPhase(int32_t index)
{
    BuildPhaseSteps(index);
    // All steps are entered before the first member is handed out, so no step receives members
    // before its Enter has run.
    for (const std::shared_ptr<SquadPlanState>& step : m_steps)
    {
        step->Enter();
    }
    DistributeEntities(m_members, 0);
}

// Offers each entity to the steps from firstStep on, and the first one that accepts keeps it. Ids
// without an entity are skipped.
void SquadPlanProcessor::DistributeEntities(const std::vector<uint32_t>& entities, size_t firstStep)
{
    for (uint32_t id : entities)
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity == nullptr)
        {
            continue;
        }
        for (size_t i = firstStep; i < m_steps.size(); ++i)
        {
            if (m_steps[i]->TryAddEntity(*entity))
            {
                break;
            }
        }
    }
}

// Brings m_members in line with the squad in two passes: first it drops those that left, then it
// adds those that joined. Joiners start at the first step of the running phase, even if the others
// are further along.
void SquadPlanProcessor::SyncMembers(const std::vector<uint32_t>& squadMembers)
{
    // Lent lists: the sync runs every step.
    ScratchVector<uint32_t> sorted;
    sorted.Get().assign(squadMembers.begin(), squadMembers.end());
    std::sort(sorted.begin(), sorted.end());
    // Members that left (or whose entity is gone).
    ScratchVector<uint32_t> kept;
    kept.Get().reserve(m_members.size());
    for (uint32_t id : m_members)
    {
        const bool inSquad = std::binary_search(sorted.begin(), sorted.end(), id) &&
                             g_World != nullptr && g_World->GetEntityFromID(id) != nullptr;
        if (inSquad)
        {
            kept.push_back(id);
            continue;
        }
        // Which step holds the member is not recorded here, so the removal goes to all of them.
        for (const std::shared_ptr<SquadPlanState>& step : m_steps)
        {
            step->RemoveEntity(id);
        }
    }
    m_members.swap(kept.Get());
    if (m_currentPhase < 0)
    {
        return;
    }
    ScratchVector<uint32_t> joined;
    for (uint32_t id : sorted)
    {
        if (!std::binary_search(m_members.begin(), m_members.end(), id) && g_World != nullptr &&
            g_World->GetEntityFromID(id) != nullptr)
        {
            joined.push_back(id);
        }
    }
    if (joined.empty())
    {
        return;
    }
    ScratchVector<uint32_t> merged;
    // Merging two sorted lists keeps the order: {2, 7} and {4} give {2, 4, 7}.
    std::merge(m_members.begin(), m_members.end(), joined.begin(), joined.end(),
               std::back_inserter(merged.Get()));
    m_members.swap(merged.Get());
    DistributeEntities(joined, 0);
}

size_t SquadPlanProcessor::FinishedCount() const
{
    return m_finished != nullptr ? m_finished->GetCurrentEntities().size() : 0;
}

void SquadPlanProcessor::Update(const std::vector<uint32_t>& squadMembers)
{
    SyncMembers(squadMembers);
    if (m_currentPhase < 0)
    {
        return;
    }
    // Steps are held for the walk: a step may not end the phase under itself.
    ScratchVector<std::shared_ptr<SquadPlanState>> steps;
    steps.Get().assign(m_steps.begin(), m_steps.end());
    for (size_t i = 0; i < steps.size(); ++i)
    {
        steps[i]->Update();
        // A phase request ends the walk at once: later steps get no update, and members this step
        // has just completed are not handed on, since the phase is about to be cleared.
        if (m_nextPhase != -1)
        {
            break;
        }
        if (!steps[i]->GetNewlyCompleted().empty())
        {
            ScratchVector<uint32_t> completed;
            steps[i]->TakeCompleted(completed.Get());
            // Handing on from i + 1 keeps a member from re-entering the step it just left. Later
            // steps are still to be updated in this walk, so a member can pass several steps in
            // one update.
            DistributeEntities(completed, i + 1);
        }
    }
    // With no members left, zero equals zero and the phase advances too. At most one phase change
    // happens per update.
    if (m_members.size() == FinishedCount() || m_nextPhase != -1)
    {
        AdvancePhase();
    }
}

void SquadPlanProcessor::AdvancePhase()
{
    const SquadPlanPhase* phase = GetPhase();
    if (m_currentPhase < 0)
    {
        return;
    }
    // Once set, the flag stays through later phases and through Stop, until the next Start or a
    // load replaces it.
    if (phase != nullptr && phase->preventRefundAfterFinished)
    {
        m_preventRefund = true;
    }
    ClearPhaseStates();
    // The sum is done in 64 bits so that adding one cannot overflow.
    int64_t next = static_cast<int64_t>(m_currentPhase) + 1;
    if (m_nextPhase != -1)
    {
        next = m_nextPhase;
        // Cleared before the new phase starts, so a request made by one of its steps on entry is
        // kept for the next update.
        m_nextPhase = -1;
    }
    // In a plan of two phases, finishing phase 1 gives 2, which is past the end, and the plan
    // stops. A requested phase out of range ends it the same way.
    if (next < 0 || m_phases == nullptr || next >= static_cast<int64_t>(m_phases->size()))
    {
        Stop();
        return;
    }
    StartPhase(static_cast<int32_t>(next));
}

void SquadPlanProcessor::ClearPhaseStates()
{
    // The steps are held while they exit; the list keeps its room for the next phase (a lent
    // vector's storage takes the place of the one the steps go with).
    ScratchVector<std::shared_ptr<SquadPlanState>> steps;
    steps.Get().swap(m_steps);
    for (const std::shared_ptr<SquadPlanState>& step : steps)
    {
        // Exit runs first, while the step still has its members; only then is its list emptied.
        step->Exit();
        step->ClearEntities();
    }
}

// The steps exit while the target, members and phase are still set, and only then are these reset.
// A second call finds no steps to exit and changes nothing.
void SquadPlanProcessor::Stop()
{
    ClearPhaseStates();
    m_currentPhase = -1;
    m_nextPhase = -1;
    m_members.clear();
    m_phases.reset();
    m_planIndex = -1;
    m_target.Reset();
}

// Turns the vector from squad to target and steps back from the target by the result, so the
// distance stays the same. With the squad at (0, 0), the target at (0, 10) and a quarter turn, the
// turned vector is (10, 0), the reference position (-10, 10) and the direction (1, 0). It starts
// from the squad's present position, so repeated calls do not add up.
void SquadPlanProcessor::RotateDirection(float angle)
{
    const Math::Vector2f p = Flat(GetSquadPosition(m_squad));
    const Math::Vector2f t = Flat(m_target.GetPosition());
    const Math::Vector2f v{t.x - p.x, t.y - p.y};
    const float c = Numbrel::Cos(angle);
    const float s = Numbrel::Sin(angle);
    const Math::Vector2f turned{v.x * c + v.y * s, -v.x * s + v.y * c};
    m_referencePosition = Math::Vector2f{t.x - turned.x, t.y - turned.y};
    m_direction = NormalisedOrUp(turned);
}

void SquadPlanProcessor::ResetReservationGrid()
{
    const Math::Vector3f centre = GetSquadPosition(m_squad);
    m_reservations.Reset();
    m_reservations.Centre(SpotReservationGrid::CellOf(centre.x, centre.z));
}

void SquadPlanProcessor::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("SquadPlanProcessor");
    PushCRCSection(block, s_section);
    for (const std::shared_ptr<SquadPlanState>& step : m_steps)
    {
        step->WriteSyncToken(block);
    }
    PopCRCSection(block);
}

void SquadPlanProcessor::AppendDebugString(std::string& text) const
{
    const PropertyBagGroup* group = FindPlanGroup(m_planIndex);
    const SquadPlanPhase* phase = GetPhase();
    text +=
        db::Format("SquadPlanProcessor - Plan(%d)(%s)\n                     CurrentPhase(%d)(%s)\n",
                   m_planIndex, group != nullptr ? group->GetFilename().c_str() : "<invalid>",
                   m_currentPhase, phase != nullptr ? phase->debugName.c_str() : "<none>");
    for (const std::shared_ptr<SquadPlanState>& step : m_steps)
    {
        text += db::Format("    [%s] - (%d)\n", step->GetName(),
                           static_cast<int32_t>(step->GetCurrentEntities().size()));
        step->AppendDebugString(text);
    }
}

void SquadPlanProcessor::DebugRender() const
{
    for (const std::shared_ptr<SquadPlanState>& step : m_steps)
    {
        step->DebugRender();
    }
}

void SquadPlanProcessor::SaveTo(WorldCommandWriteStream& stream) const
{
    // LoadFrom reads these in the same order, so both must change together. The phase list is not
    // written; loading looks it up again by plan index. The step count goes ahead of the steps so
    // that a mismatch shows before any of them is read.
    stream.Transfer(m_planIndex, m_currentPhase, m_nextPhase, m_target, m_forced, m_preventRefund,
                    m_referencePosition, m_direction,
                    savedmembers::Wrap<savedmembers::Id>(m_members),
                    static_cast<uint32_t>(m_steps.size()));
    for (const std::shared_ptr<SquadPlanState>& step : m_steps)
    {
        step->Save(stream);
    }
}

void SquadPlanProcessor::LoadFrom(WorldCommandReadStream& stream)
{
    // Steps from before the load exit first, while the old members and target are still in place.
    ClearPhaseStates();
    int32_t planIndex = -1;
    int32_t currentPhase = -1;
    int32_t nextPhase = -1;
    std::vector<savedmembers::Id> members;
    uint32_t stepCount = 0;
    stream.Transfer(planIndex, currentPhase, nextPhase, m_target, m_forced, m_preventRefund,
                    m_referencePosition, m_direction, members, stepCount);
    m_members = savedmembers::Unwrap<uint32_t>(members);
    std::sort(m_members.begin(), m_members.end());
    m_planIndex = planIndex;
    m_nextPhase = nextPhase;
    m_currentPhase = -1;
    const SquadPlanBag* plan = FindRunnablePlan(planIndex);
    m_phases = plan != nullptr ? plan->GetPhases() : nullptr;
    // A processor saved while idle has phase -1 and also ends here, stopped but without failing
    // the stream.
    if (stream.HasFailed() || currentPhase < 0 || m_phases == nullptr ||
        static_cast<size_t>(currentPhase) >= m_phases->size())
    {
        Stop();
        return;
    }
    BuildPhaseSteps(currentPhase);
    // The count includes the finished step: three descriptions that each yield a state give 4.
    if (stepCount != m_steps.size())
    {
        // The plan changed since the save: its phase starts afresh.
        stream.Fail();
        Stop();
        return;
    }
    for (const std::shared_ptr<SquadPlanState>& step : m_steps)
    {
        step->Load(stream);
    }
    // If reading a step failed, the whole plan is dropped rather than run half restored.
    if (stream.HasFailed())
    {
        Stop();
    }
}
