#include "game/gamemod/simulation/extensions/constructionext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"

namespace
{
// 2 adds the impassability flag, 3 the enabled flag and the tied entity.
constexpr uint32_t kChunkVersion = 3;
}  // namespace

ConstructionExt::ConstructionExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> ConstructionExt::Make(EntityController& controller,
                                                 const EntityExtensionEntry&)
{
    return std::make_unique<ConstructionExt>(controller);
}

int32_t ConstructionExt::GetExtensionID() const
{
    return EXTID_Construction;
}

void ConstructionExt::SetConstructionLeft(float left)
{
    m_constructionLeft = std::isnan(left) ? 0.0f : std::clamp(left, 0.0f, 1.0f);
}

const Entity* ConstructionExt::GetTiedEntity() const
{
    return m_tiedEntityID != Entity::InvalidID && g_World != nullptr
               ? g_World->GetEntityFromID(m_tiedEntityID)
               : nullptr;
}

void ConstructionExt::SetTiedEntity(const Entity* point)
{
    m_tiedEntityID = point != nullptr ? point->GetID() : Entity::InvalidID;
}

void ConstructionExt::SetImpassTypeFinalized(bool finalized)
{
    if (m_impassTypeFinalized == finalized)
    {
        return;
    }
    m_impassTypeFinalized = finalized;
    GetEntity().UpdateCollisionProxy();
}

void ConstructionExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: ConstructionExt");
    static const Dictionary::Key s_left = keyedCRCEntry::s_dictionary.GetKey("ConstructionLeft");
    static const Dictionary::Key s_enabled =
        keyedCRCEntry::s_dictionary.GetKey("ConstructionEnabled");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_left, m_constructionLeft);
    AddCRCValue(block, s_enabled, m_constructionEnabled);
    PopCRCSection(block);
}

void ConstructionExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("CNST", kChunkVersion);
    chunky.GetAdapter().WriteFloat(m_constructionLeft);
    chunky.GetAdapter().WriteBool(m_impassTypeFinalized);
    chunky.GetAdapter().WriteBool(m_constructionEnabled);
    chunky.GetAdapter().WriteUInt32(m_tiedEntityID);
    chunky.PopChunk();
}

bool ConstructionExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const uint32_t chunkVersion = chunky.ReadDataChunk("CNST", kChunkVersion).GetVersion();
    if (chunkVersion < 1 || chunkVersion > kChunkVersion)
    {
        chunky.PopChunk();
        return false;
    }
    const float left = chunky.GetAdapter().ReadFloat();
    // Version 1 knew no pending impassability.
    const bool finalized = chunkVersion < 2 || chunky.GetAdapter().ReadBool();
    // Version 2 knew neither the enabled flag nor the tie.
    const bool enabled = chunkVersion >= 3 && chunky.GetAdapter().ReadBool();
    const uint32_t tied = chunkVersion >= 3 ? chunky.GetAdapter().ReadUInt32() : Entity::InvalidID;
    chunky.PopChunk();
    SetConstructionLeft(left);
    SetImpassTypeFinalized(finalized);
    m_constructionEnabled = enabled;
    // The point may be loaded after the structure: the id is resolved when it is asked for.
    m_tiedEntityID = tied;
    return true;
}

const ConstructionExt* GetEntityConstructionExt(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? dynamic_cast<const ConstructionExt*>(controller->QI(EXTID_Construction))
               : nullptr;
}

bool IsEntityUnderConstruction(const Entity& entity)
{
    const ConstructionExt* construction = GetEntityConstructionExt(entity);
    return construction != nullptr && construction->HasConstructionLeft();
}

bool IsEntityImpassPending(const Entity& entity)
{
    const ConstructionExt* construction = GetEntityConstructionExt(entity);
    return construction != nullptr && !construction->IsImpassTypeFinalized();
}
