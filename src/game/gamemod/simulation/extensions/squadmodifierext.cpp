/*
 * Gives a squad's modifier tables and simulation variables their construction, sync entries, debug
 * text and saved form. Each table is created with the count of its own kind, and saving and
 * loading go through one shared pair of table helpers. SaveExt and LoadExt name the same chunk and
 * the same tables, so a change to one has to be made in the other.
 */
#include "game/gamemod/simulation/extensions/squadmodifierext.h"

#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/modifiers/modifiernames.h"

SquadModifierExt::SquadModifierExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None),
      m_squadModifiers(modifiernames::kSquadCount),
      m_entityModifiers(modifiernames::kEntityCount),
      m_weaponModifiers(modifiernames::kWeaponCount),
      m_upgradeModifiers(modifiernames::kUpgradeCount)
{
}

std::unique_ptr<Extension> SquadModifierExt::Make(SquadController& controller,
                                                  const SquadExtensionEntry&)
{
    return std::make_unique<SquadModifierExt>(controller);
}

int32_t SquadModifierExt::GetExtensionID() const
{
    return SEXTID_Modifier;
}

void SquadModifierExt::GetSyncToken(CRCBlock& block) const
{
    // Looked up on the first call and kept for all later ones.
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: SquadModifierExt");
    // The base's entries go in before the section opens, so they stay outside it.
    SquadExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    m_squadModifiers.GetSyncToken(block);
    m_entityModifiers.GetSyncToken(block);
    m_weaponModifiers.GetSyncToken(block);
    m_simVars.AddToSyncToken(block);
    PopCRCSection(block);
}

std::string SquadModifierExt::GetDebugString() const
{
    std::string text = "SquadModifierExt: \n Entity Modifiers:\n";
    text += " Squad Modifiers:\n";
    m_squadModifiers.AppendDebugText(text);
    m_entityModifiers.AppendDebugText(text);
    text += " Weapon Modifiers:\n";
    m_weaponModifiers.AppendDebugText(text);
    text += " Upgrade Modifiers:\n";
    m_upgradeModifiers.AppendDebugText(text);
    m_simVars.AppendDebugString(text);
    return text;
}

void SquadModifierExt::SaveExt(fs::Chunky& chunky) const
{
    // The order squad, entity, weapon, upgrade must match the list in LoadExt, or values could
    // land in the wrong table.
    SaveModifierTables(
        chunky, fs::ChunkId("SMDX").Value(),
        {&m_squadModifiers, &m_entityModifiers, &m_weaponModifiers, &m_upgradeModifiers},
        m_simVars);
}

bool SquadModifierExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // A refusal by the base ends the load before the tables are touched.
    if (!SquadExtension::LoadExt(chunky, version))
    {
        return false;
    }
    LoadModifierTables(
        chunky, fs::ChunkId("SMDX").Value(),
        {&m_squadModifiers, &m_entityModifiers, &m_weaponModifiers, &m_upgradeModifiers},
        m_simVars);
    return true;
}
