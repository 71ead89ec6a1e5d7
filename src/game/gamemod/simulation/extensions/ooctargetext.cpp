/*
 * Keeps a single game tick per entity, worked out from the current world tick and the retarget
 * delay of the entity's blueprint. MarkOOCTargetChosen, a free function, sets it. The sync token
 * and the saved chunk carry the same number, so a loaded entity goes on with the tick it had.
 */
#include "game/gamemod/simulation/extensions/ooctargetext.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

OOCTargetExt::OOCTargetExt(EntityController& controller) : EntityExtension(controller, EXTF_None) {}

std::unique_ptr<Extension> OOCTargetExt::Make(EntityController& controller,
                                              const EntityExtensionEntry&)
{
    return std::make_unique<OOCTargetExt>(controller);
}

int32_t OOCTargetExt::GetExtensionID() const
{
    return EXTID_OOCTarget;
}

OOCTargetExt* OOCTargetExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<OOCTargetExt*>(controller->QI(EXTID_OOCTarget))
                                 : nullptr;
}

void MarkOOCTargetChosen(OOCTargetExt& ext)
{
    const PropertyBagGroup* blueprint = ext.GetEntity().GetBlueprint();
    const OOCTargetExtInfo* info =
        blueprint != nullptr ? QueryOOCTargetExtInfo(*blueprint) : nullptr;
    // Without a blueprint or its info the delay is 0, and the stored tick is the current one.
    const int32_t delay = info != nullptr ? info->retargetDelay : 0;
    // Taken as 64 bits so that adding the delay cannot overflow before the sum is capped.
    const int64_t now = g_World != nullptr ? static_cast<int64_t>(g_World->GetTick()) : 0;
    // At tick 1000 a delay of 40 stores 1040. A negative delay stores kNever, and a sum above
    // kNever is cut down to it, so the cast back to 32 bits keeps the value.
    ext.m_tickToAllow =
        delay < 0 ? OOCTargetExt::kNever
                  : static_cast<int32_t>(std::min<int64_t>(now + delay, OOCTargetExt::kNever));
}

void OOCTargetExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: OOCTargetExt");
    static const Dictionary::Key s_tick =
        keyedCRCEntry::s_dictionary.GetKey("GameTickToAllowTarget");
    // The base's entries come before this section, and that order is part of the token.
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_tick, m_tickToAllow);
    PopCRCSection(block);
}

void OOCTargetExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("OOCT", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_tickToAllow);
    chunky.PopChunk();
}

bool OOCTargetExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("OOCT", kSaveVersion);
    // The chunk must hold at least the 4 bytes of the tick. On a refusal it is popped and the tick
    // keeps its earlier value.
    if (header.GetVersion() != kSaveVersion || header.GetSize() < sizeof(int32_t))
    {
        chunky.PopChunk();
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    m_tickToAllow = in.ReadInt32();
    chunky.PopChunk();
    return true;
}
