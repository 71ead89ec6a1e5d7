#pragma once

// Throws its target entity away from a point: a landing point with random scatter in direction
// and distance (draws 'KNKB' of the synchronised stream), then the entity's knock-back state.
// It leaves no running action. The knock-back state deals the domino knock-backs of a thrown
// unit through StartKnockback with the settings of the victim's "knockback_ext".

#include <memory>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/knockbacksettings.h"

class Entity;

class KnockbackAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\knockback_action";

    // The settings (knockbacksettings.h); always true.
    bool Load(AttributesInterface& attributes) override;
    // An entity that can take a knock-back of the type; with "ignore_pathfinding" not one that
    // falls unconscious instead of dying.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // The throw from the origin of the context, the owner or the target (mirrored through the
    // target when knocking towards the executer); no running action.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // Nothing when knocking towards the executer (there is none).
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;

    // The origin Execute throws from.
    static Math::Vector3f FindOrigin(const ConstOwnerPointer& owner, const Target& target,
                                     const ActionExecuteContext& context,
                                     const KnockbackSettings& settings);
    // The throw; false (nothing drawn) when the entity has no controller, no knock-back
    // extension or the extension refuses the type.
    static bool StartKnockback(Entity& entity, const KnockbackSettings& settings,
                               const Math::Vector3f& origin);

    KnockbackSettings settings;
};

// Whether a knock-back of the type may start on the entity: it has a knock-back extension that
// is not immune to the type, no dynamics override is installed, it is not unconscious and its
// squad is not held.
bool CanBeKnockedBack(const Entity& entity, int32_t type);
