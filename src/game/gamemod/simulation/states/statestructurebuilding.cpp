/*
 * Ties the construction extension to the state machine: the extension holds all progress, and this
 * state only starts it, drives it on each update and settles the enabled flag on leaving.
 * SpawnStructureUnderConstruction is the way in, and falls back to the extension alone when there
 * is no such state.
 */
#include "game/gamemod/simulation/states/statestructurebuilding.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"

StateStructureBuilding::StateStructureBuilding(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateStructureBuilding")
{
    AddInternalState(
        STATE_DEFAULT, 0, IK_Plain, [this](const Event& event) { return OnDefault(event); },
        "STATE_DEFAULT");
}

std::unique_ptr<BaseState> StateStructureBuilding::Create(EntityController& controller)
{
    return std::make_unique<StateStructureBuilding>(controller);
}

ConstructionExt* StateStructureBuilding::GetConstruction() const
{
    return GetEntityConstructionExt(GetEntity());
}

// The extension is fetched anew for every event and may be null, so a structure that loses it ends
// the state on the next update.
int32_t StateStructureBuilding::OnDefault(const Event& event)
{
    ConstructionExt* construction = GetConstruction();
    switch (event.type)
    {
        case SEV_Enter:
            if (construction == nullptr)
            {
                return END_STATE;
            }
            // Entered again on a structure under way, the work done stays.
            if (!construction->IsConstructionInProgress())
            {
                construction->BeginConstruction();
            }
            return NO_TRANSITION;
        case SEV_Update:
            // The null test must stay first, as it guards the call. ApplyConstruction does the
            // step's work and returns true when the state should end; the enabled flag is read
            // only after that.
            if (construction == nullptr || construction->ApplyConstruction())
            {
                return END_STATE;
            }
            return construction->IsConstructionEnabled() ? NO_TRANSITION : END_STATE;
        case SEV_Exit:
            // A finished structure has no construction left and a destroyed one is not alive, so
            // both clear the flag.
            if (construction != nullptr && !construction->IsSelfConstructing() &&
                !(GetEntity().IsAliveAndSpawned() && construction->HasConstructionLeft()))
            {
                construction->SetConstructionEnabled(false);
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

Entity& SpawnStructureUnderConstruction(Entity& entity)
{
    if (g_World != nullptr && !entity.HasEntityFlag(Entity::EF_Spawned))
    {
        g_World->SpawnEntity(entity, entity.GetPosition());
    }
    EntityController* controller = entity.GetController();
    // The state's enter handler begins the construction, so the direct call below is needed only
    // without one.
    BaseState* building =
        controller != nullptr ? controller->QIState(ESID_StructureBuilding) : nullptr;
    if (building != nullptr)
    {
        controller->GetStateProcessor().ChangeStateNow(building, nullptr);
    }
    else if (ConstructionExt* construction = GetEntityConstructionExt(entity))
    {
        construction->BeginConstruction();
    }
    return entity;
}
