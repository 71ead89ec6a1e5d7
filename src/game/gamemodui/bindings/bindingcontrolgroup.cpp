/*
 * Carries out one control group's hot key: the group number and mode fixed at construction choose
 * both the key's name and what Execute does to the selection. The selection, replay state, camera
 * and timer are reached through virtual methods, so a subclass can stand in for the in-game
 * interface. Without a selection, or with a group it does not have, Execute does nothing.
 */
#include "game/gamemodui/bindings/bindingcontrolgroup.h"

#include <cstdio>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/platform/options.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uiinterface.h"

BindingControlGroup::BindingControlGroup(BindingHost* host, int32_t group, int32_t mode)
    : Binding(host), m_group(group), m_mode(mode)
{
    SetPanelSlot(kNoPanel);
    // Inside the constructor this virtual call runs this class's version. It reads m_group and
    // m_mode, which the initialiser list has already set.
    RefreshHotkeys();
}

void BindingControlGroup::RefreshHotkeys()
{
    static constexpr const char* kNames[] = {"hkgroup_set", "hkgroup_select",
                                             "hkgroup_shiftselect"};
    // Guards the index into kNames; any other mode gets no hot key.
    if (m_mode < Mode_Set || m_mode > Mode_Add)
    {
        SetHotkey(nullptr);
        return;
    }
    // Group 3 in Mode_Select gives "hkgroup_select3". The longest stem has 19 characters and an
    // int at most 11, so 32 bytes hold every name with its terminator.
    char name[32];
    std::snprintf(name, sizeof(name), "%s%i", kNames[m_mode], static_cast<int>(m_group));
    SetHotkey(name);
}

bool BindingControlGroup::IsActive(const BindingUpdateContext& context)
{
    return context.GetLocalPlayer() != nullptr;
}

void BindingControlGroup::Execute(const BindingUpdateContext& /*context*/)
{
    NewSelectionCL* selection = GetSelection();
    if (selection == nullptr || m_group < 0 ||
        static_cast<size_t>(m_group) >= selection->GetControlGroupCount())
    {
        return;
    }
    // The test above covers every mode, so the cases use the index without checking it again.
    const size_t index = static_cast<size_t>(m_group);
    switch (m_mode)
    {
        case Mode_Set:
        {
            std::vector<Visual*> visuals;
            for (const Visual* visual : selection->GetSelection())
            {
                visuals.push_back(const_cast<Visual*>(visual));
            }
            selection->AssignControlGroup(index, NewSelectionCL::Visuals(visuals));
            dbTracef("UI -- control group %d assigned: %d squads", static_cast<int>(m_group),
                     static_cast<int>(selection->GetSelectedUISquads().size()));
            break;
        }
        case Mode_Select:
        {
            // A replay stops only the recall; the other two modes do not ask.
            if (IsPlayingBack())
            {
                return;
            }
            selection->RecallControlGroup(index);
            dbTracef("UI -- control group %d recalled: %d squads", static_cast<int>(m_group),
                     static_cast<int>(selection->GetSelectedUISquads().size()));
            Math::Vector3f centre;
            // The time is taken first, so the count restarts on each select even when no centre is
            // found. Selects at 0.0, 0.2 and 0.6 seconds leave gaps of 0.2, which moves the
            // camera, and 0.4, which does not.
            if (TakeSecondsSinceLastSelect() < kCentreSeconds &&
                selection->GetSelectionCentre(centre))
            {
                MoveCamera(centre);
            }
            break;
        }
        case Mode_Add:
        {
            // Both loops run over this copy, so they do not depend on the stored group while the
            // selection changes.
            std::vector<const Visual*> members(selection->GetControlGroup(index).begin(),
                                               selection->GetControlGroup(index).end());
            bool added = false;
            for (const Visual* visual : members)
            {
                const UIEntity* entity = GetUIEntityOfVisual(visual);
                if (entity != nullptr && !selection->IsSelected(visual))
                {
                    selection->AddEntity(entity);
                    added = true;
                }
            }
            // For a group of A, B and C with A selected, the first press adds B and C. The second
            // finds nothing to add and removes all three.
            if (!added)
            {
                for (const Visual* visual : members)
                {
                    if (const UIEntity* entity = GetUIEntityOfVisual(visual))
                    {
                        selection->RemoveEntity(entity);
                    }
                }
            }
            // The sub-selection is set again to the whole selection, so it matches the members
            // just added or removed.
            if (selection->IsAdvancedSubSelection())
            {
                std::vector<Visual*> all;
                for (const Visual* visual : selection->GetSelection())
                {
                    all.push_back(const_cast<Visual*>(visual));
                }
                selection->SubSelect(NewSelectionCL::Visuals(all));
            }
            break;
        }
        default:
            break;
    }
}

NewSelectionCL* BindingControlGroup::GetSelection() const
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetSelection() : nullptr;
}

bool BindingControlGroup::IsPlayingBack() const
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr && ui->GetCreationContext().gameUI != nullptr &&
           ui->GetCreationContext().gameUI->IsPlayback();
}

void BindingControlGroup::MoveCamera(const Math::Vector3f& position)
{
    if (ModUI* ui = ModUI::Instance())
    {
        ui->CentreCamera(position);
    }
}

// Reading restarts the timer, so call this once per select; a second call would measure almost
// nothing.
float BindingControlGroup::TakeSecondsSinceLastSelect()
{
    return m_lastSelect.GetDeltaTime();
}
