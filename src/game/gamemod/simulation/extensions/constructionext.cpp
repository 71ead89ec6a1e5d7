#include "game/gamemod/simulation/extensions/constructionext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"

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
    chunky.WriteDataChunk("CNST", 1);
    chunky.GetAdapter().WriteFloat(m_constructionLeft);
    chunky.PopChunk();
}

bool ConstructionExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    chunky.ReadDataChunk("CNST", 1);
    const float left = chunky.GetAdapter().ReadFloat();
    chunky.PopChunk();
    SetConstructionLeft(left);
    return true;
}

bool IsEntityUnderConstruction(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    const auto* construction =
        controller != nullptr
            ? static_cast<const ConstructionExt*>(controller->QI(EXTID_Construction))
            : nullptr;
    return construction != nullptr && construction->HasConstructionLeft();
}
