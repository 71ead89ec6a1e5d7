/*
 * Keeps two modifier tables and a set of simulation variables for one entity and hands all three,
 * in the same order, to the sync token, the debug text and the saved chunk. Saving and loading
 * name the same chunk id and list the tables in the same order, so the two calls have to be
 * changed together.
 */
#include "game/gamemod/simulation/extensions/modifierext.h"

#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/modifiers/modifiernames.h"

ModifierExt::ModifierExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None),
      m_entityModifiers(modifiernames::kEntityCount),
      m_weaponModifiers(modifiernames::kWeaponCount)
{
}

std::unique_ptr<Extension> ModifierExt::Make(EntityController& controller,
                                             const EntityExtensionEntry&)
{
    return std::make_unique<ModifierExt>(controller);
}

int32_t ModifierExt::GetExtensionID() const
{
    return EXTID_Modifier;
}

void ModifierExt::GetSyncToken(CRCBlock& block) const
{
    // The key is looked up at the first call only and then shared by all instances.
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("ModifierExt");
    PushCRCSection(block, s_section);
    m_entityModifiers.GetSyncToken(block);
    m_weaponModifiers.GetSyncToken(block);
    m_simVars.AddToSyncToken(block);
    PopCRCSection(block);
}

std::string ModifierExt::GetDebugString() const
{
    std::string text = "ModifierExt: \n";
    m_entityModifiers.AppendNamedDebugText(ModifierDebugKind::Entity, text);
    m_weaponModifiers.AppendNamedDebugText(ModifierDebugKind::Weapon, text);
    m_simVars.AppendDebugString(text);
    return text;
}

void ModifierExt::SaveExt(fs::Chunky& chunky) const
{
    SaveModifierTables(chunky, fs::ChunkId("MODX").Value(),
                       {&m_entityModifiers, &m_weaponModifiers}, m_simVars);
}

bool ModifierExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // When the base refuses the version, neither the tables nor the variables are touched.
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    LoadModifierTables(chunky, fs::ChunkId("MODX").Value(),
                       {&m_entityModifiers, &m_weaponModifiers}, m_simVars);
    return true;
}
