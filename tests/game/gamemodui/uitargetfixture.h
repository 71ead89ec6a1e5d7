#pragma once

// A mirror with hand-made UI entities and squads for the tests of the interface's targets and
// group conversions: each entity gets a visual at a given position, linked through a UIAnimator.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/matrix.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "testvisual.h"

namespace uitargettest
{
class Mirror
{
public:
    static constexpr uint32_t kAliveAndSpawned = 0x18;

    ~Mirror()
    {
        // The objects go before the visuals that point back at them.
        world.GetLookup().Clear();
    }

    // A committed entity; with a visual at `at` unless `withVisual` is false.
    UIEntity* AddEntity(uint32_t id, const Math::Vector3f& at, bool withVisual = true,
                        uint32_t flags = kAliveAndSpawned)
    {
        UIEntityState state;
        state.flags = flags;
        auto owned = std::make_unique<UIEntity>(id, nullptr, false, state, nullptr, 0u, 0);
        UIEntity* entity = owned.get();
        if (withVisual)
        {
            m_visuals.push_back(std::make_unique<uitest::TestVisual>(static_cast<int32_t>(id)));
            Math::Matrix43f transform;
            transform.SetIdentityWithTranslation(at);
            m_visuals.back()->SetTransform(transform);
            auto* link = new UIAnimator(m_visuals.back().get(), entity);
            m_visuals.back()->SetUI(link);
            entity->SetAnimator(link);
        }
        world.GetLookup().AddPendingEntity(std::move(owned));
        world.GetLookup().Commit();
        return entity;
    }

    // A committed squad of the given (spawned) members.
    UISquad* AddSquad(uint32_t id, const std::vector<UIEntity*>& members)
    {
        auto owned = std::make_unique<UISquad>(id, nullptr, UISquadState(), nullptr);
        UISquad* squad = owned.get();
        for (UIEntity* member : members)
        {
            squad->AddMember(member, true);
        }
        world.GetLookup().AddPendingSquad(std::move(owned));
        world.GetLookup().Commit();
        return squad;
    }

    Visual* VisualOf(const UIEntity* entity) const { return entity->GetAnimator()->GetVisual(); }

    UIWorld world;

private:
    std::vector<std::unique_ptr<uitest::TestVisual>> m_visuals;
};
}  // namespace uitargettest
