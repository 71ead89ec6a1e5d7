#include "game/gamemod/simulation/states/combatstate.h"

#include <memory>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"

CombatState::CombatState() : SquadParallelState(PSID_Combat) {}

bool CombatState::HasWorkFor(const Entity& member) const
{
    return m_fire && m_target.IsSet() && CombatExt::Of(member) != nullptr;
}

void CombatState::Update(const std::vector<Entity*>& members)
{
    const std::vector<uint32_t> newcomers = GetNewcomers();
    if (!newcomers.empty() && m_target.IsSet() && g_World != nullptr)
    {
        std::optional<WorldCommand> command =
            MakeEntityGroupCommand(m_forcedTarget ? CMD_AttackForced : CMD_Attack, newcomers);
        if (command.has_value() && SetCommandSingleTargetData(*command, m_target))
        {
            g_World->DoCommand(*command);
        }
    }
    SquadParallelState::Update(members);
}

void CombatState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_fire = keyedCRCEntry::s_dictionary.GetKey("Fire");
    static const Dictionary::Key s_forced = keyedCRCEntry::s_dictionary.GetKey("ForcedTarget");
    SquadParallelState::GetSyncToken(block);
    AddCRCValue(block, s_fire, m_fire);
    AddCRCValue(block, s_forced, m_forcedTarget);
}

void CombatState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    stream.Transfer(m_fire, m_forcedTarget, m_target);
}

void CombatState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    stream.Transfer(m_fire, m_forcedTarget, m_target);
}
