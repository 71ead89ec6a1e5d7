/*
 * Keeps, for one entity, another entity and a player that its kills are credited to, together with
 * a flag for crediting kills. The free functions at the end look the extension up on an entity and
 * pass the script's values on. Saving stores IDs, and loading turns the entity's ID back into a
 * pointer through the world.
 */
#include "game/gamemod/simulation/extensions/attributionext.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"

namespace
{
AttributionExt* FindAttribution(Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr ? static_cast<AttributionExt*>(controller->QI(EXTID_Attribution))
                                 : nullptr;
}
}  // namespace

AttributionExt::AttributionExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None), m_attributedPlayerID(Player::InvalidID)
{
}

std::unique_ptr<Extension> AttributionExt::Make(EntityController& controller,
                                                const EntityExtensionEntry&)
{
    return std::make_unique<AttributionExt>(controller);
}

int32_t AttributionExt::GetExtensionID() const
{
    return EXTID_Attribution;
}

// The owner is taken at this moment. If the attributee changes hands later, the credited player
// stays the same until the next call.
void AttributionExt::SetAttributee(const Entity* attributee)
{
    m_attributee = ConstEntityPointer(attributee);
    m_attributedPlayerID = attributee != nullptr ? attributee->GetOwnerID() : Player::InvalidID;
}

void AttributionExt::GetSyncToken(CRCBlock& block) const
{
    // Labels and values pair up by position, so a new value needs its label at the same place.
    // Only the kills flag enters the check, not the attributee or the player.
    static const CRCRun s_run{"ExtensionID", "Type: AttributionExt", "m_attributeKills", ""};
    s_run.Add(block, GetTokenID(), CRCOpen{}, m_attributeKills, CRCClose{});
}

void AttributionExt::SaveExt(fs::Chunky& chunky) const
{
    const Entity* attributee = m_attributee.Get();
    chunky.WriteDataChunk("ATRB", 1);
    chunky.GetAdapter().WriteUInt32(attributee != nullptr ? attributee->GetID()
                                                          : Entity::InvalidID);
    chunky.GetAdapter().WriteUInt32(m_attributedPlayerID);
    chunky.GetAdapter().WriteBool(m_attributeKills);
    chunky.PopChunk();
}

bool AttributionExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    // The reads must keep the order in which SaveExt writes.
    chunky.ReadDataChunk("ATRB", 1);
    const uint32_t attributeeID = chunky.GetAdapter().ReadUInt32();
    const uint32_t playerID = chunky.GetAdapter().ReadUInt32();
    const bool attributeKills = chunky.GetAdapter().ReadBool();
    chunky.PopChunk();
    // An attributee gone before the save reads as none.
    m_attributee =
        ConstEntityPointer(g_World != nullptr ? g_World->GetEntityFromID(attributeeID) : nullptr);
    // Restored from its own field and not through SetAttributee, which would take the present
    // owner, or clear the player when the attributee no longer exists.
    m_attributedPlayerID = playerID;
    m_attributeKills = attributeKills;
    return true;
}

void Entity_SetAttributee(Entity& entity, const Entity* attributee)
{
    if (AttributionExt* ext = FindAttribution(entity))
    {
        ext->SetAttributee(attributee);
    }
}

void Entity_SetAttributeKills(Entity& entity, bool attributeKills)
{
    if (AttributionExt* ext = FindAttribution(entity))
    {
        ext->SetAttributeKills(attributeKills);
    }
}
