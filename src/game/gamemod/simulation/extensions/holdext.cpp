#include "game/gamemod/simulation/extensions/holdext.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"

HoldExt::HoldExt(EntityController& controller) : EntityExtension(controller, EXTF_None) {}

int32_t HoldExt::GetExtensionID() const
{
    return EXTID_Hold;
}

bool HoldExt::IsSquadHeld(const Squad&) const
{
    return false;
}

bool HoldExt::IsSquadLoading(const Squad&) const
{
    return false;
}

std::vector<uint32_t> HoldExt::GetHeldSquadIDs() const
{
    return {};
}

bool HoldExt::HasHeldSquad() const
{
    return false;
}

bool HoldExt::HasSquadReadyToLeave() const
{
    return false;
}

void HoldExt::RemoveUnloadingSquad(const Squad&) {}

bool HoldExt::CanLoadSquad(const Squad&, bool, bool) const
{
    return false;
}

void HoldExt::LoadSquadImmediately(Squad&, bool, bool) {}

HoldExt* GetEntityHoldExt(const Entity* entity)
{
    EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? dynamic_cast<HoldExt*>(controller->QI(EXTID_Hold)) : nullptr;
}
