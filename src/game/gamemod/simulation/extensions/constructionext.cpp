#include "game/gamemod/simulation/extensions/constructionext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"

namespace
{
// 2 adds the impassability flag.
constexpr uint32_t kChunkVersion = 2;

const ConstructionExt* FindConstruction(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? static_cast<const ConstructionExt*>(controller->QI(EXTID_Construction))
               : nullptr;
}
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
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_left, m_constructionLeft);
    PopCRCSection(block);
}

void ConstructionExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("CNST", kChunkVersion);
    chunky.GetAdapter().WriteFloat(m_constructionLeft);
    chunky.GetAdapter().WriteBool(m_impassTypeFinalized);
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
    chunky.PopChunk();
    SetConstructionLeft(left);
    SetImpassTypeFinalized(finalized);
    return true;
}

bool IsEntityUnderConstruction(const Entity& entity)
{
    const ConstructionExt* construction = FindConstruction(entity);
    return construction != nullptr && construction->HasConstructionLeft();
}

bool IsEntityImpassPending(const Entity& entity)
{
    const ConstructionExt* construction = FindConstruction(entity);
    return construction != nullptr && !construction->IsImpassTypeFinalized();
}
