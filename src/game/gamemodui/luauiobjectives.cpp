/*
 * Lets scripts mark objective targets, raise pop-ups, force the HUD arrow and set the game-over
 * text. Highlights and the sit-rep event act within the script's call, on the world's objective
 * table and the event system. Pop-ups and the game-over text travel as LuaUI tasks, each kind on
 * its own channel. The forced arrow is a single atomic id that scripts write and
 * GetForcedHudArrowObjective reads. Table and Dialog are the lookup points where tests can put in
 * their own objects.
 */
#include "game/gamemodui/luauiobjectives.h"

#include <atomic>
#include <memory>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/localizer/locstring.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingobjectivesdialog.h"
#include "game/gamemodui/eventcues/cueevents.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/modui.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
std::atomic<int32_t> g_forcedArrowObjective{0};
std::atomic<ObjectiveManager*> g_tableForTest{nullptr};
BindingObjectivesDialog* g_dialogForTest = nullptr;

// A test's table wins over the world's. Null when neither exists, in which case highlights do
// nothing.
ObjectiveManager* Table()
{
    if (ObjectiveManager* table = g_tableForTest.load())
    {
        return table;
    }
    ModWorld* world = ModWorld::Instance();
    return world != nullptr ? &world->GetObjectives() : nullptr;
}

BindingObjectivesDialog* Dialog()
{
    if (g_dialogForTest != nullptr)
    {
        return g_dialogForTest;
    }
    return FindHUDBinding<BindingObjectivesDialog>(BindingHostField::ObjectivesDialog);
}

// The target is built afresh for each call, so removal gets a different object from the one that
// was added. A script must pass the same id and the same entity, squad or position to switch a
// highlight off.
void Highlight(int id, const Target& target, bool on)
{
    if (ObjectiveManager* table = Table())
    {
        if (on)
        {
            table->AddTarget(id, target);
        }
        else
        {
            table->RemoveTarget(id, target);
        }
    }
}

void AlertSitRep(ModPlayer* player, int value)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(SitRepGameEvent(player, value));
    }
}

// A null entity is refused before the target is made, because SetEntity takes a reference.
void HighlightEntity(int id, Entity* entity, bool on)
{
    if (entity == nullptr)
    {
        return;
    }
    Target target;
    target.SetEntity(*entity);
    Highlight(id, target, on);
}

void HighlightSquad(int id, Squad* squad, bool on)
{
    if (squad == nullptr)
    {
        return;
    }
    Target target;
    target.SetSquad(*squad);
    Highlight(id, target, on);
}

// Nothing to refuse here: the position comes by value, so the target can always be made.
void HighlightPosition(int id, Math::Vector3f position, bool on)
{
    Target target;
    target.SetPosition(position);
    Highlight(id, target, on);
}

// A new-objective pop-up for the objectives dialog; nothing without the dialog.
class CreatePopupTask : public TaskInterface::Task
{
public:
    // Takes the strings by value and keeps them in the task, since the script's call is over when
    // Execute runs.
    CreatePopupTask(int32_t objective, LocString title, LocString text, int32_t box)
        : m_objective(objective), m_title(std::move(title)), m_text(std::move(text)), m_box(box)
    {
    }
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        // Looked up at execution, so the pop-up reaches the dialog that exists then.
        if (BindingObjectivesDialog* dialog = Dialog())
        {
            dialog->QueuePopup(m_title, m_text, m_box, m_objective);
        }
    }

private:
    int32_t m_objective;
    LocString m_title;
    LocString m_text;
    int32_t m_box;
};

void CreatePopup(int id, LocString title, LocString text, int box, bool attach)
{
    // Without attach the task carries 0 in place of the id: id 7 with attach false is queued as
    // objective 0, with attach true as 7.
    LuaUI::AddTask(
        std::make_unique<CreatePopupTask>(attach ? id : 0, std::move(title), std::move(text), box));
}

void ForceHudArrowOnObjective(int id)
{
    // Takes effect without a task. The last call wins, and the id isn't checked against the
    // objective table; 0 returns to the starting state.
    g_forcedArrowObjective.store(id);
}

// The game-over message, stored in the interface between steps.
class GameOverMessageTask : public TaskInterface::Task
{
public:
    explicit GameOverMessageTask(LocString text) : m_text(std::move(text)) {}
    // A different channel from the pop-ups: this text is written in the simulation frame's tasks,
    // not in the presentation's.
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        // Without the interface the message is dropped.
        if (ModUI* ui = ModUI::Instance())
        {
            ui->SetObjectiveText(m_text);
        }
    }

private:
    LocString m_text;
};

void SetGameOverMessage(LocString text)
{
    LuaUI::AddTask(std::make_unique<GameOverMessageTask>(std::move(text)));
}
}  // namespace

void RegisterLuaUIObjectives(LuaUI& library, Velloc& state)
{
    // A new scenario state starts without a forced arrow objective.
    g_forcedArrowObjective.store(0);
    library.StoreLuaBindingObj(state, LuaBinding::Bind(state, "Obj_AlertSitRep", &AlertSitRep));
    library.StoreLuaBindingObj(state,
                               LuaBinding::Bind(state, "Obj_HighlightEntity", &HighlightEntity));
    library.StoreLuaBindingObj(state,
                               LuaBinding::Bind(state, "Obj_HighlightSquad", &HighlightSquad));
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, "Obj_HighlightPosition", &HighlightPosition));
    library.StoreLuaBindingObj(state, LuaBinding::Bind(state, "Obj_CreatePopup", &CreatePopup));
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, "UI_ForceHudArrowOnObjective", &ForceHudArrowOnObjective));
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, "UI_SetGameOverMessage", &SetGameOverMessage));
}

int32_t GetForcedHudArrowObjective()
{
    return g_forcedArrowObjective.load();
}

// Null goes back to the world's table. The pointer isn't owned, so the test must clear it before
// its table is destroyed.
void SetLuaUIObjectivesTableForTest(ObjectiveManager* table)
{
    g_tableForTest.store(table);
}

// Null goes back to the HUD's dialog. This is a plain pointer, unlike the table's, so set it only
// while no pop-up task can be running.
void SetLuaUIObjectivesDialogForTest(BindingObjectivesDialog* dialog)
{
    g_dialogForTest = dialog;
}
