#pragma once

// Another entity and player to whom this entity's kills and deeds are credited, set by
// scenario scripts (on every entity with "combat_ext"). Saved in its own chunk "ATRB", so that
// credit set by a script survives a saved game.

#include <cstdint>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/target/constentitypointer.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class AttributionExt : public EntityExtension
{
public:
    explicit AttributionExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "AttributionExt"; }
    void GetSyncToken(CRCBlock& block) const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Points at `attributee` and credits its owner; null clears both.
    void SetAttributee(const Entity* attributee);
    void SetAttributeKills(bool attributeKills) { m_attributeKills = attributeKills; }

    const Entity* GetAttributee() const { return m_attributee.Get(); }
    // Player::InvalidID when none.
    uint32_t GetAttributedPlayerID() const { return m_attributedPlayerID; }
    bool GetAttributeKills() const { return m_attributeKills; }

private:
    uint32_t m_attributedPlayerID;
    ConstEntityPointer m_attributee;
    bool m_attributeKills = false;
};

// The scenario functions "Entity_SetAttributee" and "Entity_SetAttributeKills": nothing for an
// entity without an AttributionExt.
void Entity_SetAttributee(Entity& entity, const Entity* attributee);
void Entity_SetAttributeKills(Entity& entity, bool attributeKills);
