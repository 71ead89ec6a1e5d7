/*
 * Ties a controller to its squad: it answers with the squad's id, can force a state at once, and
 * wraps the base controller's sync entries in a section of its own.
 */
#include "engine/corvane/squad/squadcontroller.h"

#include "engine/corvane/controller/squadextension.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/crc/synccheck.h"

Squad& SquadExtension::GetSquad() const
{
    return m_controller.GetSquad();
}

// Only a reference is kept, so the squad must outlive its controller.
SquadController::SquadController(Squad& squad) : m_squad(squad) {}

SquadController::~SquadController() = default;

uint32_t SquadController::GetID() const
{
    return m_squad.GetID();
}

void SquadController::SetActiveState(BaseState* state)
{
    GetStateProcessor().InternalChangeStateNow(state, true);
}

void SquadController::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("SquadController");
    PushCRCSection(block, s_section);
    ControllerBase::GetSyncToken(block);
    PopCRCSection(block);
}
