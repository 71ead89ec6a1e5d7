/*
 * Describes a heal and decides which entities it may reach. Load turns the content values into
 * HealSettings and an optional validation, and CollectHealTargets expands a target into the
 * entities that pass IsHealable. CheckTarget uses that list to answer whether there is anything to
 * heal, while HealActionState collects it anew on each update. Execute and RestoreRunning only
 * build such a state and heal nothing themselves.
 */
#include "game/gamemod/simulation/actions/healaction.h"

#include <strings.h>
#include <string>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/healactionstate.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr size_t kMaxTextLength = 256;
// The order must match HealSettings::Type, because Load stores the index of the matching name as
// the type.
constexpr const char* kHealTypeNames[] = {"heal_to_full_health", "health_boost_fixed",
                                          "health_boost_percentage"};

// Null is accepted because the callers pass on ID lookups unchecked. The returned entities are
// certain to have a controller and a health extension, which HealActionState::Update relies on
// when it dereferences both.
bool IsHealable(const Entity* entity, const ConstOwnerPointer& owner,
                const TargetValidation* validation, const HealSettings& settings)
{
    if (entity == nullptr || !IsEntityAliveAndSpawned(entity) || entity->GetController() == nullptr)
    {
        return false;
    }
    const auto* health = ExtensionCast<const HealthExt*>(entity->GetController()->QI(EXTID_Health));
    // Full health disqualifies an entity, and this is what finally empties the list and ends a
    // continuous heal.
    if (health == nullptr || !(health->GetHealth() < health->GetMaxHealth()) ||
        IsEntityUnderConstruction(*entity))
    {
        return false;
    }
    if (validation != nullptr)
    {
        ConstTarget target;
        target.SetEntity(*entity);
        if (!validation->Check(owner, target))
        {
            return false;
        }
    }
    return !settings.onlyUnconscious || IsEntityUnconscious(entity);
}
}  // namespace

std::vector<Entity*> CollectHealTargets(const Target& target, const ConstOwnerPointer& owner,
                                        const TargetValidation* validation,
                                        const HealSettings& settings)
{
    std::vector<Entity*> found;
    const auto add = [&](Entity* entity)
    {
        if (IsHealable(entity, owner, validation, settings))
        {
            found.push_back(entity);
        }
    };
    switch (target.GetKind())
    {
        case Target::TK_Entity:
        {
            Entity* entity = target.GetEntity();
            // The point is judged on its own, so damaged structures around a strategic point at
            // full health are still collected.
            add(entity);
            // A strategic point is healed with the structures securing it.
            EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
            const auto* point =
                controller != nullptr
                    ? ExtensionCast<StrategicPointExt*>(controller->QI(EXTID_StrategicPoint))
                    : nullptr;
            if (point != nullptr && g_World != nullptr)
            {
                for (uint32_t id : point->GetSecureEntityIDs())
                {
                    add(g_World->GetEntityFromID(id));
                }
            }
            break;
        }
        case Target::TK_Squad:
            for (Entity* member : GetSquadMembers(target.GetSquad(), false))
            {
                add(member);
            }
            break;
        case Target::TK_Player:
            if (g_World != nullptr && target.GetPlayer() != nullptr)
            {
                for (uint32_t id : target.GetPlayer()->GetEntities())
                {
                    add(g_World->GetEntityFromID(id));
                }
            }
            break;
        default:
            break;
    }
    return found;
}

bool HealAction::Load(AttributesInterface& attributes)
{
    prop::GetBoolWithDefault(attributes, "only_unconscious", false, settings.onlyUnconscious);
    std::string type;
    prop::GetStringWithDefault(attributes, "heal_type", kHealTypeNames[0], kMaxTextLength, type);
    // -1 marks that no name has matched yet. It never leaves Load, since the fallback below
    // replaces it.
    settings.type = -1;
    for (int32_t i = 0; i < 3; ++i)
    {
        if (strcasecmp(type.c_str(), kHealTypeNames[i]) == 0)
        {
            settings.type = i;
            break;
        }
    }
    if (settings.type < 0)
    {
        prop::Warning(attributes, "Invalid heal_action heal_type");
        settings.type = HealSettings::HT_ToFullHealth;
    }
    // The same key has a different unit for each type. A continuous heal is given per second and
    // stored per tick, a fixed boost is stored unchanged, and a percentage is stored as a
    // fraction, so 50 becomes 0.5.
    float amount = 0.0f;
    switch (settings.type)
    {
        case HealSettings::HT_ToFullHealth:
            // The minimum is 1 here, while the boosts accept 0: a continuous heal that adds
            // nothing would keep running with its targets still damaged.
            prop::GetFloatWithDefault(attributes, "amount", 1.0f, 1000.0f, 1.0f, amount);
            settings.amount = PerSecondToPerTick()(amount);
            break;
        case HealSettings::HT_BoostFixed:
            prop::GetFloatWithDefault(attributes, "amount", 0.0f, 10000.0f, 1.0f, amount);
            settings.amount = amount;
            break;
        default:
            prop::GetFloatWithDefault(attributes, "amount", 0.0f, 100.0f, 100.0f, amount);
            settings.amount = PercentageToProbability()(amount);
            break;
    }
    // A missing table still gets a frame, which LeaveTable closes.
    if (attributes.EnterTable("target_info"))
    {
        // Without the table no validation is loaded, and IsHealable skips that test when it is
        // given null.
        validation = LoadTargetValidation(attributes);
    }
    attributes.LeaveTable();
    return true;
}

bool HealAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return !CollectHealTargets(target, owner, validation.get(), settings).empty();
}

std::unique_ptr<Action> HealAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                            const ActionExecuteContext&) const
{
    // The state borrows the validation from this action, which therefore has to outlive it. The
    // settings are handed over as well, so the state works without reading the description again.
    auto state =
        std::make_unique<HealActionState>(OwnerAsTarget(owner), target, settings, validation.get());
    state->SetSavedSource(this);
    return state;
}

// The state keeps nothing of its own: everything comes from the description.
std::unique_ptr<Action> HealAction::RestoreRunning(const Target& owner, const Target& target,
                                                   fs::Chunky&) const
{
    return std::make_unique<HealActionState>(owner, target, settings, validation.get());
}
