/*
 * Runs the action list named by a squad's blueprint when one of two squad events arrives. Creation
 * and loading both go through RunActions and differ in the flags they pass and in what follows:
 * creation also switches the extension's execution off. The class has no fields of its own, so
 * nothing is carried from one event to the next.
 */
#include "game/gamemod/simulation/extensions/squadactionapplyext.h"

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadactionapplyextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

SquadActionApplyExt::SquadActionApplyExt(SquadController& controller)
    : SquadExtension(controller, EXTF_ExecuteAtStart)
{
}

std::unique_ptr<Extension> SquadActionApplyExt::Make(SquadController& controller,
                                                     const SquadExtensionEntry&)
{
    return std::make_unique<SquadActionApplyExt>(controller);
}

int32_t SquadActionApplyExt::GetExtensionID() const
{
    return SEXTID_ActionApply;
}

void SquadActionApplyExt::RunActions(uint32_t flags) const
{
    Squad& squad = GetSquad();
    const SquadActionApplyExtInfo* info = squad.GetBlueprint() != nullptr
                                              ? QuerySquadActionApplyExtInfo(*squad.GetBlueprint())
                                              : nullptr;
    // Covers a squad without a blueprint, a blueprint without this info, and a squad with nobody
    // alive and spawned; the actions are then skipped, not postponed.
    if (info == nullptr || !IsAnySquadMemberAliveAndSpawned(&squad))
    {
        return;
    }
    Target self;
    self.SetSquad(squad);
    // The squad is both the owner of the actions and their target.
    ExecuteActionList(DefaultActionExecuteContext(), info->actions, ConstOwnerPointer(&squad), self,
                      flags);
}

void SquadActionApplyExt::OnEvent(const SimEvent& event)
{
    if (event.code == SimEvent::SE_CreationFinished)
    {
        RunActions(3);
        SquadController* controller = GetSquad().GetController();
        // The actions have already run by now, so switching execution off cannot hold them back.
        if (controller != nullptr && controller->IsExtensionExecuteEnabled(SEXTID_ActionApply))
        {
            controller->DisableExtensionExecute(SEXTID_ActionApply);
        }
    }
    else if (event.code == SimEvent::SE_GameLoaded)
    {
        RunActions(1);
    }
}

void SquadActionApplyExt::GetSyncToken(CRCBlock& block) const
{
    // The key is looked up once, on the first call, and reused by every squad.
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: SquadActionApplyExt");
    SquadExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    PopCRCSection(block);
}
