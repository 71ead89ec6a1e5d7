#include "game/gamemod/simulation/extensions/wargeardropext.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/propertybags/wargearitemref.h"

WargearDropExt::WargearDropExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> WargearDropExt::Make(EntityController& controller,
                                                const EntityExtensionEntry&)
{
    return std::make_unique<WargearDropExt>(controller);
}

WargearDropExt* WargearDropExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? dynamic_cast<WargearDropExt*>(controller->QI(EXTID_WargearDrop))
                                 : nullptr;
}

int32_t WargearDropExt::GetExtensionID() const
{
    return EXTID_WargearDrop;
}

bool WargearDropExt::HandOver(Entity& picker, Player* /*player*/)
{
    if (m_wargear == nullptr || m_taken || g_World == nullptr)
    {
        return false;
    }
    Squad* squad = g_World->GetSquadFromID(picker.GetSquadID());
    if (SquadWargearExt* squadWargear = FindSquadWargearExt(squad))
    {
        squadWargear->Equip(m_wargear);
    }
    else if (WargearExt* wargear = WargearExt::Of(picker))
    {
        wargear->EquipWargear(m_wargear);
    }
    else
    {
        return false;
    }
    m_taken = true;
    Entity& drop = GetEntity();
    const uint32_t id = drop.GetID();
    if (drop.HasEntityFlag(Entity::EF_Spawned))
    {
        g_World->DespawnEntity(drop);
    }
    g_World->DeleteEntity(id);
    return true;
}

void WargearDropExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: WargearDropExt");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("Wargear ID");
    static const Dictionary::Key s_taken = keyedCRCEntry::s_dictionary.GetKey("Taken");
    PushCRCSection(block, s_section);
    EntityExtension::GetSyncToken(block);
    AddCRCValue(block, s_id, m_wargear != nullptr ? m_wargear->GetID() : 0u);
    AddCRCValue(block, s_taken, m_taken);
    PopCRCSection(block);
}

void WargearDropExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("WGDR", kSaveVersion);
    WargearItemRef ref;
    ref.group = m_wargear;
    ref.Save(chunky.GetAdapter());
    chunky.GetAdapter().WriteBool(m_taken);
    chunky.PopChunk();
}

bool WargearDropExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version) || version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("WGDR", kSaveVersion);
    if (header.GetVersion() != kSaveVersion)
    {
        chunky.PopChunk();
        dbTracef("WargearDropExt: refused a drop chunk of version %u", header.GetVersion());
        return false;
    }
    WargearItemRef ref;
    ref.Load(chunky.GetAdapter());
    const bool taken = chunky.GetAdapter().ReadBool();
    chunky.PopChunk();
    m_wargear = ref.group;
    m_taken = taken;
    return true;
}
