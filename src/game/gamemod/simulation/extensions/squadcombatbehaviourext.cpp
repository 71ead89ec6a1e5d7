#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"

#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionids.h"

namespace
{
constexpr char kBag[] = "squad_combat_behaviour_ext";
}  // namespace

SquadCombatBehaviourExt::SquadCombatBehaviourExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None),
      m_meleeLeashDistance(BlueprintAccess::Instance().GetValue(GetSquad().GetBlueprint(), kBag,
                                                                "melee_leash_distance", 0.0f)),
      m_callForHelpDistance(BlueprintAccess::Instance().GetValue(GetSquad().GetBlueprint(), kBag,
                                                                 "call_for_help_distance", 0.0f))
{
}

std::unique_ptr<Extension> SquadCombatBehaviourExt::Make(SquadController& controller,
                                                         const SquadExtensionEntry&)
{
    return std::make_unique<SquadCombatBehaviourExt>(controller);
}

int32_t SquadCombatBehaviourExt::GetExtensionID() const
{
    return SEXTID_CombatBehaviour;
}

void SquadCombatBehaviourExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: SquadCombatBehaviourExt");
    static const Dictionary::Key s_berserk = keyedCRCEntry::s_dictionary.GetKey("m_bBeserk");
    static const Dictionary::Key s_leash = keyedCRCEntry::s_dictionary.GetKey("MeleeLeashDistance");
    static const Dictionary::Key s_help = keyedCRCEntry::s_dictionary.GetKey("CallForHelpDistance");
    SquadExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_berserk, m_bBeserk);
    AddCRCValue(block, s_leash, m_meleeLeashDistance);
    AddCRCValue(block, s_help, m_callForHelpDistance);
    PopCRCSection(block);
}

void SquadCombatBehaviourExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SCBE", 1);
    chunky.GetAdapter().WriteBool(m_bBeserk);
    chunky.GetAdapter().WriteFloat(m_meleeLeashDistance);
    chunky.GetAdapter().WriteFloat(m_callForHelpDistance);
    chunky.PopChunk();
}

bool SquadCombatBehaviourExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!SquadExtension::LoadExt(chunky, version))
    {
        return false;
    }
    chunky.ReadDataChunk("SCBE", 1);
    const bool berserk = chunky.GetAdapter().ReadBool();
    const float leash = chunky.GetAdapter().ReadFloat();
    const float help = chunky.GetAdapter().ReadFloat();
    chunky.PopChunk();
    m_bBeserk = berserk;
    m_meleeLeashDistance = leash;
    m_callForHelpDistance = help;
    return true;
}
