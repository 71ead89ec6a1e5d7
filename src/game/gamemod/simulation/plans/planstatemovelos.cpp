/*
 * Drives two squad states, waiting and walking, through one parallel processor. Each update slows
 * or speeds up the current members, copies their ids into m_group, runs the processor and
 * completes the members it reports as finished. The wait state holds a pointer to m_group, so that
 * vector has to stay in place and be refilled before the processor runs.
 */
#include "game/gamemod/simulation/plans/planstatemovelos.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"

namespace
{
// Gives null for an entity without a controller, so callers test the result before use.
MovingExt* MovingOf(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<MovingExt*>(controller->QI(EXTID_Moving))
                                 : nullptr;
}

void RemoveSpeed(uint32_t entityID)
{
    // Looked up by id, because the entity may no longer exist; then there is nothing to take off.
    const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(entityID) : nullptr;
    if (MovingExt* moving = entity != nullptr ? MovingOf(*entity) : nullptr)
    {
        moving->RemoveSpeedMultiplier(PlanStateMoveLOS::kSpeedKey);
    }
}
}  // namespace

PlanStateMoveLOS::PlanStateMoveLOS(std::shared_ptr<const SquadPlanStateInfo> info,
                                   SquadPlanProcessor& processor)
    : SquadPlanState(std::move(info), processor),
      m_move(processor.GetSquad()),
      m_processor(false, true, *processor.GetSquad().GetController())
{
    m_processor.AddState(&m_wait);
    m_processor.AddState(&m_move);
    // Delay, targets and group pointer are handed over once, here; Update does not pass them
    // again.
    m_wait.SetStartDelay(InfoAs<PlanStateMoveLOSInfo>().waitForLOSTicks);
    m_wait.SetTarget(processor.GetTarget());
    m_wait.SetGroup(&m_group);
    m_move.SetTarget(processor.GetTarget(), 1.0f, 1.0f);
}

void PlanStateMoveLOS::Enter()
{
    m_processor.Enter();
}

void PlanStateMoveLOS::Exit()
{
    // Covers the members still in the step; those that finished earlier lost their multiplier in
    // Update.
    for (uint32_t id : GetCurrentEntities())
    {
        RemoveSpeed(id);
    }
    m_processor.Exit();
}

void PlanStateMoveLOS::Update()
{
    const float speed = InfoAs<PlanStateMoveLOSInfo>().speedMultiplier;
    // The current entities gathered in a lent vector (as GetCurrentEntityPointers gives them),
    // since this runs every tick.
    ScratchVector<Entity*> members;
    for (uint32_t id : GetCurrentEntities())
    {
        if (Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
        {
            members.push_back(entity);
        }
    }
    // Applied on every update, so members that joined since the last one get the multiplier too.
    for (Entity* entity : members)
    {
        if (MovingExt* moving = MovingOf(*entity))
        {
            moving->SetSpeedMultiplier(kSpeedKey, speed);
        }
    }
    m_group = GetCurrentEntities();
    m_processor.Update(m_group);
    for (const Entity* finished : m_processor.GetFinishedMembers())
    {
        // The multiplier goes before completion: a completed member is no longer among the current
        // entities, so Exit would not reach it.
        RemoveSpeed(finished->GetID());
        CompleteEntity(finished->GetID());
    }
}

void PlanStateMoveLOS::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("PlanStateMoveLOS");
    PushCRCSection(block, s_section);
    m_processor.GetSyncToken(block);
    PopCRCSection(block);
}

void PlanStateMoveLOS::SaveTo(WorldCommandWriteStream& stream) const
{
    // LoadFrom reads in this same order. m_group is left out because Update rebuilds it from the
    // current entities.
    m_wait.SaveTo(stream);
    m_move.SaveTo(stream);
    m_processor.SaveWithFixed(stream);
}

void PlanStateMoveLOS::LoadFrom(WorldCommandReadStream& stream)
{
    m_wait.LoadFrom(stream);
    m_move.LoadFrom(stream);
    m_processor.LoadWithFixed(stream);
    // A pointer cannot come from the stream, so the wait state is tied to this object's own vector
    // again.
    m_wait.SetGroup(&m_group);
}
