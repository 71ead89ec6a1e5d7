/*
 * Builds small interface worlds for selection tests and keeps the objects in them alive. A test
 * makes blueprints first, passes them to entities with one of the three players as owner, and then
 * groups entities into squads. Entities come from one private builder; they are either kept by the
 * mirror or handed to the world's lookup. The pointers given out are borrowed. Entities, visuals
 * and squads refer to one another, so the destructor takes them apart in a fixed order.
 */
#pragma once

// Hand-made mirror objects for the selection tests: three players (own 1000, ally 1001,
// enemy 1002, fields 1, 2 and 4), blueprints with a selection type, entities with visuals and
// squads. Allies are 1000 and 1001; every player is its own ally.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/math/matrix.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemodui/selectionvisibility.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "testvisual.h"

namespace selectiontest
{
// Can be neither copied nor moved, because of its unique_ptr members and its declared destructor,
// so the player pointers always refer to this object's own records.
class Mirror
{
public:
    static constexpr uint32_t kShown = 0x18;

    Mirror()
    {
        own->GetFogView().fieldShift = 0x1;
        ally->GetFogView().fieldShift = 0x2;
        enemy->GetFogView().fieldShift = 0x4;
        // Holds only the own player's bit: 0x1 has no bit in common with the ally's 0x2 or the
        // enemy's 0x4.
        own->GetFogView().visionMask = 0x1;
        view.relationship = [](uint32_t a, uint32_t b)
        {
            // The equality test comes first so that 1002 is its own ally. 1000 with 1001 is
            // friendly as both are below 1002, while 1001 with 1002 is not.
            const bool friends = a == b || (a < 1002 && b < 1002);
            return friends ? ModAlliance::R_ALLY : ModAlliance::R_ENEMY;
        };
    }

    ~Mirror()
    {
        // Squads before their members; the links forget their entities before those go.
        world.GetLookup().Clear();
        // Squads were given plain pointers to their members, so they go while the entities still
        // exist.
        m_squads.clear();
        for (const auto& entity : m_entities)
        {
            // Null for an entity made without a visual.
            if (entity->GetAnimator() != nullptr)
            {
                entity->GetAnimator()->ClearEntity();
            }
        }
        // The visuals are left to member destruction, which follows this body, so they outlive the
        // entities; the blueprints go after the visuals.
        m_entities.clear();
    }

    // A blueprint of the given selection type (none: -1, no UI data); ids count from 100
    // unless given.
    const PropertyBagGroup* Blueprint(int32_t selectionType, uint32_t id = 0)
    {
        // The size is read before the new entry is added, so the first blueprint gets 100. Squad
        // blueprints share the vector and move the count too: after one of each, the next id here
        // is 102.
        const uint32_t bpId = id != 0 ? id : 100 + static_cast<uint32_t>(m_blueprints.size());
        m_blueprints.push_back(
            std::make_unique<PropertyBagGroup>("bp" + std::to_string(bpId), "", BGT_Entity, bpId));
        if (selectionType >= 0)
        {
            auto ui = std::make_unique<UIExtInfo>();
            ui->selectionType = selectionType;
            m_blueprints.back()->AddBag(UIExtInfo::kKey, std::move(ui));
        }
        m_blueprints.back()->SetLoadComplete();
        return m_blueprints.back().get();
    }

    // A squad blueprint whose UI data names the selection group `group`.
    const PropertyBagGroup* SquadUI(uint32_t group)
    {
        m_blueprints.push_back(std::make_unique<PropertyBagGroup>("squad" + std::to_string(group),
                                                                  "", BGT_Squad, 500 + group));
        auto ui = std::make_unique<SquadUIExtInfo>();
        // Group 3 gives the key of "selection_group_3" on a blueprint named "squad3" with id 503.
        ui->selectionGroup =
            Dictionary::Instance().GetKey("selection_group_" + std::to_string(group));
        m_blueprints.back()->AddBag(SquadUIExtInfo::kKey, std::move(ui));
        m_blueprints.back()->SetLoadComplete();
        return m_blueprints.back().get();
    }

    // The mirror keeps this entity and does not enter it in the world's lookup. The controllable
    // value counts only for the own player's entities.
    UIEntity* Entity(uint32_t id, const PropertyBagGroup* blueprint, UIPlayer* owner,
                     uint32_t flags = kShown, bool withVisual = true, bool alwaysVisible = false,
                     uint8_t controllable = 1)
    {
        m_entities.push_back(
            Make(id, blueprint, owner, flags, withVisual, alwaysVisible, controllable));
        return m_entities.back().get();
    }

    // An entity the mirror's lookup holds (and may remove).
    UIEntity* WorldEntity(uint32_t id, const PropertyBagGroup* blueprint, UIPlayer* owner)
    {
        std::unique_ptr<UIEntity> made = Make(id, blueprint, owner, kShown, true, false, 1);
        // Read before ownership moves to the lookup; the pointer is good only until the lookup
        // removes the entity.
        UIEntity* entity = made.get();
        world.GetLookup().AddPendingEntity(std::move(made));
        world.GetLookup().Commit();
        return entity;
    }

    // An ally's or enemy's squad is never controllable, even with the default of true. The squad
    // is not entered in the world, and its members must outlive it.
    UISquad* Squad(uint32_t id, UIPlayer* owner, const std::vector<UIEntity*>& members,
                   bool controllable = true, const PropertyBagGroup* uiInfo = nullptr)
    {
        UISquadState state;
        state.controllable = controllable && owner == own ? 1 : 0;
        state.uiInfo = uiInfo;
        m_squads.push_back(std::make_unique<UISquad>(id, nullptr, state, owner));
        for (UIEntity* member : members)
        {
            m_squads.back()->AddMember(member, true);
        }
        return m_squads.back().get();
    }

    // Only for entities made with a visual, as the animator is used without a null check.
    Visual* VisualOf(const UIEntity* entity) const { return entity->GetAnimator()->GetVisual(); }

    // The records must stay declared above the plain pointers, because members are initialised in
    // declaration order and the pointers are read from the records.
    std::unique_ptr<UIPlayer> ownRecord = std::make_unique<UIPlayer>(1000, nullptr, false);
    std::unique_ptr<UIPlayer> allyRecord = std::make_unique<UIPlayer>(1001, nullptr, false);
    std::unique_ptr<UIPlayer> enemyRecord = std::make_unique<UIPlayer>(1002, nullptr, false);
    UIPlayer* own = ownRecord.get();
    UIPlayer* ally = allyRecord.get();
    UIPlayer* enemy = enemyRecord.get();
    SelectionWorldView view;

    UIWorld world;

private:
    std::unique_ptr<UIEntity> Make(uint32_t id, const PropertyBagGroup* blueprint, UIPlayer* owner,
                                   uint32_t flags, bool withVisual, bool alwaysVisible,
                                   uint8_t controllable)
    {
        UIEntityState state;
        state.flags = flags;
        // Ownership is decided by comparing pointers, so an owner other than this mirror's own
        // player gives 0.
        state.controllable = owner == own ? controllable : 0;
        auto entity = std::make_unique<UIEntity>(id, blueprint, alwaysVisible, state, owner, 0u, 0);
        if (withVisual)
        {
            m_visuals.push_back(std::make_unique<uitest::TestVisual>(static_cast<int32_t>(id)));
            Math::Matrix43f transform;
            // The id doubles as the x position, so entity 7 stands at (7, 0, 0) and different
            // small ids stand apart.
            transform.SetIdentityWithTranslation({static_cast<float>(id), 0.0f, 0.0f});
            m_visuals.back()->SetTransform(transform);
            // One link joins both sides: it is built with the visual and the entity, then set on
            // each, so either can reach the other.
            auto* link = new UIAnimator(m_visuals.back().get(), entity.get());
            m_visuals.back()->SetUI(link);
            entity->SetAnimator(link);
        }
        return entity;
    }

    // Holding unique_ptrs means a growing vector moves only the pointers, so addresses given out
    // earlier stay good.
    std::vector<std::unique_ptr<PropertyBagGroup>> m_blueprints;
    std::vector<std::unique_ptr<uitest::TestVisual>> m_visuals;
    std::vector<std::unique_ptr<UIEntity>> m_entities;
    std::vector<std::unique_ptr<UISquad>> m_squads;
};
}  // namespace selectiontest
