/*
 * Turns simulation events into runs of two blueprint action lists, with one mark per list
 * recording that it has run. Being placed leads through RunUndone to whichever list is still
 * unmarked, at once or, for a site, when the construction notice arrives. The init list is
 * executed on the spot, while the spawn list is handed to an updater that each execute event steps
 * and removal empties. Loading restores the marks first, and the game-loaded event then acts on
 * them.
 */
#include "game/gamemod/simulation/extensions/actionapplyext.h"

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/savedchunk.h"
#include "game/gamemod/simulation/propertybags/actionapplyextinfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

ActionApplyExt::ActionApplyExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart)
{
}

ActionApplyExt::~ActionApplyExt()
{
    // The flag mirrors the observer's attachment, so a detach happens only after a matching
    // attach.
    if (m_waitingForConstruction)
    {
        GetController().DetachModObserver(this);
    }
    m_spawnActions.Clear();
}

std::unique_ptr<Extension> ActionApplyExt::Make(EntityController& controller,
                                                const EntityExtensionEntry&)
{
    return std::make_unique<ActionApplyExt>(controller);
}

int32_t ActionApplyExt::GetExtensionID() const
{
    return EXTID_ActionApply;
}

const ActionApplyExtInfo* ActionApplyExt::GetInfo() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    return blueprint != nullptr ? QueryActionApplyExtInfo(*blueprint) : nullptr;
}

void ActionApplyExt::RunInitActions(uint32_t flags)
{
    const ActionApplyExtInfo* info = GetInfo();
    Entity& entity = GetEntity();
    // Returning here leaves the mark unset, so a later RunUndone tries the list again.
    if (info == nullptr || !entity.HasEntityFlag(Entity::EF_Alive))
    {
        return;
    }
    Target self;
    self.SetEntity(entity);
    ExecuteActionList(DefaultActionExecuteContext(), info->initActions, ConstOwnerPointer(&entity),
                      self, flags);
    m_initActionsRun = true;
}

void ActionApplyExt::StartSpawnActions(uint32_t flags)
{
    const ActionApplyExtInfo* info = GetInfo();
    Entity& entity = GetEntity();
    if (info == nullptr || !entity.HasEntityFlag(Entity::EF_Alive))
    {
        return;
    }
    Target self;
    self.SetEntity(entity);
    // Queued rather than executed to the end here: the updater advances these actions on later
    // SE_Execute events.
    m_spawnActions.AddActionList(info->spawnActions, ConstOwnerPointer(&entity), self,
                                 DefaultActionExecuteContext(), flags);
    m_spawnActionsRun = true;
}

void ActionApplyExt::RunUndone()
{
    // First runs pass the flags 3, reruns after a load pass 1. The marks make this method harmless
    // to call repeatedly.
    if (!m_initActionsRun)
    {
        RunInitActions(3);
    }
    if (!m_spawnActionsRun)
    {
        StartSpawnActions(3);
    }
}

void ActionApplyExt::OnEvent(const SimEvent& event)
{
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            if (IsEntityUnderConstruction(GetEntity()))
            {
                // A second SE_Placed while still a site must not attach the observer twice.
                if (!m_waitingForConstruction)
                {
                    GetController().AttachModObserver(this, ModEvent_StructureNotify);
                    m_waitingForConstruction = true;
                }
                return;
            }
            RunUndone();
            return;
        case SimEvent::SE_Removed:
            // Only the spawn mark is reset. An entity removed and placed again therefore runs its
            // spawn list anew but not its init list.
            m_spawnActionsRun = false;
            m_spawnActions.Clear();
            return;
        case SimEvent::SE_Execute:
            m_spawnActions.Update();
            return;
        case SimEvent::SE_GameLoaded:
            // With marks of true and false, for example, only the init list is rerun here, and the
            // spawn list stays undone until RunUndone reaches it.
            if (m_initActionsRun)
            {
                RunInitActions(1);
            }
            if (m_spawnActionsRun)
            {
                StartSpawnActions(1);
            }
            return;
        default:
            return;
    }
}

void ActionApplyExt::OnModEvent(const ModEvent& event)
{
    const auto* notice = dynamic_cast<const StructureNotifyEvent*>(&event);
    // Other mod events, and structure notices with a code other than 0, leave the wait in place.
    if (notice == nullptr || notice->notifyCode != 0)
    {
        return;
    }
    RunUndone();
    if (m_waitingForConstruction)
    {
        GetController().DetachModObserver(this);
        // Cleared with the detach so that the destructor does not detach again and a later
        // placement as a site can attach anew.
        m_waitingForConstruction = false;
    }
}

void ActionApplyExt::SaveExt(fs::Chunky& chunky) const
{
    // The 1 is the chunk's own version, counted apart from the extension's kSaveVersion of 2.
    chunky.WriteDataChunk("AAPX", 1);
    chunky.GetAdapter().WriteBool(m_initActionsRun);
    chunky.GetAdapter().WriteBool(m_spawnActionsRun);
    chunky.PopChunk();
}

bool ActionApplyExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version == 1)
    {
        return true;
    }
    if (version != kSaveVersion)
    {
        return false;
    }
    if (!OpenSavedChunk(chunky, "AAPX", 1, 2))
    {
        return false;
    }
    // Read in the order SaveExt writes: init mark, then spawn mark.
    const bool initRun = chunky.GetAdapter().ReadBool();
    const bool spawnRun = chunky.GetAdapter().ReadBool();
    chunky.PopChunk();
    m_initActionsRun = initRun;
    m_spawnActionsRun = spawnRun;
    return true;
}
