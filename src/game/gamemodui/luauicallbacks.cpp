/*
 * Lets a scenario name global functions for three HUD events and override user options, and sends
 * the order that later runs such a function. A callback setter turns the function reference into
 * its global name, allows that name for the order and keeps only the string in the shared
 * UIScriptState. An option change becomes a task on the simulation-frame channel, which edits the
 * state reached through ModUI and then reapplies the settings. Sending runs the other way: name
 * and arguments are packed into a player command and handed to a command proxy.
 */
#include "game/gamemodui/luauicallbacks.h"

#include <array>
#include <memory>
#include <utility>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/velloc/luabinding.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/eventgeneratorcommandproxy.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/uiscriptstate.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr size_t kNameBuffer = 512;

// Setters and clearers share this path, a clear being the storing of an empty name. Without a
// shared state the call is dropped silently. The shared_ptr keeps the state alive between the test
// and the use.
void StoreCallback(UIScriptState::Callback which, std::string name)
{
    if (const std::shared_ptr<UIScriptState> state = UIScriptState::GetShared())
    {
        state->SetCallback(which, std::move(name));
    }
}

void SetBuildingPlacementCallback(Velloc::RefFunction function)
{
    // The name is resolved as an argument, before StoreCallback runs, so a nameless function
    // throws while the previously stored callback is still in place.
    StoreCallback(UIScriptState::CB_BuildingPlacement, RequireCallbackName(function));
}
void ClearBuildingPlacementCallback()
{
    StoreCallback(UIScriptState::CB_BuildingPlacement, {});
}
void SetSubmenuNavigationCallback(Velloc::RefFunction function)
{
    StoreCallback(UIScriptState::CB_SubmenuNavigation, RequireCallbackName(function));
}
void ClearSubmenuNavigationCallback()
{
    StoreCallback(UIScriptState::CB_SubmenuNavigation, {});
}
void SetConstructionMenuCallback(Velloc::RefFunction function)
{
    StoreCallback(UIScriptState::CB_ConstructionMenu, RequireCallbackName(function));
}
void ClearConstructionMenuCallback()
{
    StoreCallback(UIScriptState::CB_ConstructionMenu, {});
}

// The option overrides change before the next step, with the settings applied again then.
class SetOptionOverrideTask : public TaskInterface::Task
{
public:
    SetOptionOverrideTask(Dictionary::Key key, int32_t value) : m_key(key), m_value(value) {}
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        ModUI* ui = ModUI::Instance();
        // The interface is looked up when the task runs, not when it is queued, so a task that
        // outlives it does nothing.
        UIScriptState* state = ui != nullptr ? ui->GetScriptState() : nullptr;
        if (state != nullptr)
        {
            state->SetOptionOverride(m_key, m_value);
            ui->ReapplySettings();
        }
    }

private:
    Dictionary::Key m_key;
    int32_t m_value;
};

class ClearOptionOverrideTask : public TaskInterface::Task
{
public:
    explicit ClearOptionOverrideTask(Dictionary::Key key) : m_key(key) {}
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        ModUI* ui = ModUI::Instance();
        UIScriptState* state = ui != nullptr ? ui->GetScriptState() : nullptr;
        // The result of ClearOptionOverride decides on the reapply: when it returns false the
        // settings are not applied again.
        if (state != nullptr && state->ClearOptionOverride(m_key))
        {
            ui->ReapplySettings();
        }
    }

private:
    Dictionary::Key m_key;
};

void SetOptionOverride(const char* name, int value)
{
    // A null name is looked up as the empty string, so GetKey never receives a null pointer. The
    // key is made during the script's call and travels by value, so the task does not depend on
    // the script's string.
    const Dictionary::Key key = Dictionary::Instance().GetKey(name != nullptr ? name : "");
    LuaUI::AddTask(std::make_unique<SetOptionOverrideTask>(key, value));
}

void ClearOptionOverride(const char* name)
{
    const Dictionary::Key key = Dictionary::Instance().GetKey(name != nullptr ? name : "");
    LuaUI::AddTask(std::make_unique<ClearOptionOverrideTask>(key));
}
}  // namespace

std::string RequireCallbackName(const Velloc::RefFunction& function)
{
    // IsNil is tested first, so a nil reference is never asked for its state. A null owner then
    // short-circuits the name lookup below, and both cases end in the same script error as an
    // empty name.
    Velloc* owner = function.IsNil() ? nullptr : Velloc::FindOwner(function.GetState());
    std::array<char, kNameBuffer> name{};
    if (owner == nullptr || !owner->GetRefFunctionName(function, name.data(), name.size()) ||
        name[0] == '\0')
    {
        throw LuaBinding::Exception("Can't use an unnamed function as a callback.");
    }
    // Reached only after all the checks, so a refused function leaves the allowed names as they
    // were.
    AllowScriptCallback(owner->GetState(), name.data());
    return std::string(name.data());
}

bool SendScriptCallback(CommandIssueProxy& proxy, const Player& local, const std::string& name,
                        const std::vector<ScriptCallbackArg>& arguments)
{
    // The command is owned here until SendPrepared takes it. When packing fails the unique_ptr
    // frees it and the proxy is never touched.
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandPlayer(PCMD_ScriptCallback, false, &local, local);
    if (command == nullptr || !PackScriptCallback(*command, {name, arguments}))
    {
        return false;
    }
    proxy.SendPrepared(std::move(command));
    return true;
}

bool SendScriptCallback(const std::string& name, const std::vector<ScriptCallbackArg>& arguments)
{
    ModUI* ui = ModUI::Instance();
    Player* local = ui != nullptr ? ui->GetLocalPlayer() : nullptr;
    EventGeneratorCommandProxy* proxy = ui != nullptr ? ui->GetCommandProxy() : nullptr;
    // The proxy and the player are dereferenced only once both are known to exist; without an
    // interface both are null.
    return local != nullptr && proxy != nullptr &&
           SendScriptCallback(*proxy, *local, name, arguments);
}

void RegisterLuaUICallbacks(LuaUI& library, Velloc& state)
{
    // Each setter sits beside its clearer, so one pass binds both. The option functions stay
    // outside the table because their signatures differ.
    const struct
    {
        const char* name;
        void (*function)(Velloc::RefFunction);
        const char* clearName;
        void (*clear)();
    } callbacks[] = {
        {"UI_SetBuildingPlacementCallback", &SetBuildingPlacementCallback,
         "UI_ClearBuildingPlacementCallback", &ClearBuildingPlacementCallback},
        {"UI_SetSubmenuNavigationCallback", &SetSubmenuNavigationCallback,
         "UI_ClearSubmenuNavigationCallback", &ClearSubmenuNavigationCallback},
        {"UI_SetConstructionMenuCallback", &SetConstructionMenuCallback,
         "UI_ClearConstructionMenuCallback", &ClearConstructionMenuCallback},
    };
    for (const auto& entry : callbacks)
    {
        library.StoreLuaBindingObj(state, LuaBinding::Bind(state, entry.name, entry.function));
        library.StoreLuaBindingObj(state, LuaBinding::Bind(state, entry.clearName, entry.clear));
    }
    library.StoreLuaBindingObj(
        state, LuaBinding::Bind(state, "UI_ClearOptionOverride", &ClearOptionOverride));
    library.StoreLuaBindingObj(state,
                               LuaBinding::Bind(state, "UI_SetOptionOverride", &SetOptionOverride));
}
