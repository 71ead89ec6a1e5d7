/*
 * Gives game states defaults that decline everything, so a derived state overrides just the
 * questions it takes part in. Commands from the core pass through ProcessCommand to HandleCommand,
 * and the sync token is framed here around the values a derived state adds.
 */
#include "game/gamemod/simulation/states/modstate.h"

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"

// The section key is made from GetName, which works here because the BaseState part is built
// before the members.
ModState::ModState(ControllerBase& controller, int32_t stateID, const char* name)
    : BaseState(stateID, name), m_controllerBase(controller), m_sectionKey(InternCRCName(GetName()))
{
    SetController(&controller);
}

std::unique_ptr<WorldCommand> ModState::ReissueCommand() const
{
    return nullptr;
}

bool ModState::HandleCommand(const WorldCommand& /*command*/, bool /*queued*/)
{
    return false;
}

uint32_t ModState::DefaultCommand(const Entity* /*target*/,
                                  const Math::Vector3f& /*position*/) const
{
    return 0;
}

bool ModState::AcceptsCommand(const WorldCommand* /*command*/) const
{
    // Null is declined too, so a state meant to serve as idle must override this.
    return false;
}

BaseState* ModState::QIState(int32_t stateID) const
{
    return m_controllerBase.QIState(stateID);
}

bool ModState::ProcessCommand(const WorldCommand& command)
{
    return HandleCommand(command, command.GetProcessType() == WorldCommand::PT_Queued);
}

void ModState::GetSyncToken(CRCBlock& block) const
{
    // The push and pop must stay paired, and the order between them is part of the token.
    PushCRCSection(block, m_sectionKey);
    BaseState::GetSyncToken(block);
    GetStateSyncValues(block);
    PopCRCSection(block);
}

void ModState::GetStateSyncValues(CRCBlock& /*block*/) const {}
