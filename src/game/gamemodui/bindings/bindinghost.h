#pragma once

// The in-game UI's registry of HUD bindings, one per match. It owns the bindings in
// registration order, which is the order of every per-frame pass and of input dispatch; decides
// each frame which bindings are active and binds, updates and unbinds them; runs the calls that
// widget presses and hot keys queued, at the start of the next frame; and keeps the one
// binding that may at a time pick a target in the world, against the world view's targeting.
//
// Each UI frame: ProcessPending (a waiting pick, then the queued calls), the in-game UI
// refreshes its binding context, Update (the activity pass, then the targeting binding's
// cursor), then Advance on every binding, also in frames that skip the first three.
//
// The host knows neither the in-game UI nor the panels: the key binder, the outline list and
// the world view are handed to it and not owned; each may be null. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/input.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/binding.h"

class BindingUpdateContext;
class ModInputBinder;
class UIEntity;
class WorldViewSM;

// The bindings that other code reaches through the host, one field each (set by
// CreateBindings for the bindings it creates).
enum class BindingHostField : uint8_t
{
    None,
    AbilityButtonManager,
    Resources,
    AttackMelee,
    AttackMove,
    AttackGround,
    BossHealth,
    BuildTech,
    CommanderWargear,
    ConcedeMatch,
    ConcedeMatchButton,
    CoreActions,
    EventCues,
    Halt,
    RetreatButton,
    InGameChat,
    InGameMessageBox,
    InitiateKickVoteBox,
    InitiateKickVoteConfirmBox,
    KickVoteBox,
    BastionDebrief,
    BastionPanel,
    BastionVictory,
    MiniMap,
    MPGameOver,
    MultiSelectGroup,
    ObjectivesDialog,
    ObserverPanel,
    PausedText,
    PlaybackPanel,
    Portrait,
    PressDemoSplashScreen,
    Reinforcement,
    ResourceErrorPrompt,
    SaveGameButtons,
    ResourcesPromptDialog,
    ScriptedPromptDialog,
    VeskError,
    SquadTabs,
    StanceChange,
    ThreatArrows,
    GrakkaMeter,
    Count
};

// One queued call: OnWidgetPressed with the argument, or Execute without one.
struct PendingBindingCall
{
    Binding* binding = nullptr;
    int32_t argument = 0;
    bool hasArgument = false;
};

class BindingHost
{
public:
    BindingHost(const ModInputBinder* inputBinder, AreaOutlineList* areaOutlines);
    // Deletes every binding in list order; targeting is not ended.
    ~BindingHost();
    BindingHost(const BindingHost&) = delete;
    BindingHost& operator=(const BindingHost&) = delete;

    // Wiring
    // The world view whose targeting the host drives; null leaves targeting to the host alone.
    void SetWorldView(WorldViewSM* worldView) { m_worldView = worldView; }
    WorldViewSM* GetWorldView() const { return m_worldView; }
    const ModInputBinder* GetInputBinder() const { return m_inputBinder; }
    AreaOutlineList* GetAreaOutlines() const { return m_areaOutlines; }

    // Bindings
    // Builds the match's whole binding set, once per host; later calls do nothing
    // (bindingfactory.cpp).
    void CreateBindings();
    // Takes ownership and appends; null is ignored.
    void AddBinding(Binding* binding);
    const std::vector<Binding*>& GetBindings() const { return m_bindings; }
    // The binding of a host field; null when none was created. Not owned separately.
    Binding* GetFieldBinding(BindingHostField field) const;
    void SetFieldBinding(BindingHostField field, Binding* binding);
    // Precache, RefreshHotkeys and Advance on every binding in list order.
    void PrecacheBindings();
    void RefreshHotkeys();
    void Advance(float seconds);

    // Frame step
    // A waiting pick goes to the targeting binding (once), then the queued calls run.
    void ProcessPending(const BindingUpdateContext& context);
    // The calls queued before the pass began, for bindings still bound; the queue is emptied
    // afterwards, so calls queued during the pass are dropped.
    void RunPendingCalls(const BindingUpdateContext& context);
    // The activity pass in list order, then the targeting binding's cursor.
    void Update(const BindingUpdateContext& context);
    // One binding's step of the activity pass: bound and updated in the frame it becomes
    // active, unbound without an update in the frame it stops. Binding groups run their
    // children through it.
    static void UpdateActivity(Binding& binding, const BindingUpdateContext& context);
    // Unbinds a bound binding at once (a group that goes inactive unbinds its children).
    static void ForceUnbind(Binding& binding);
    // Binds an unbound binding at once (a binding that shows its own panel needs its widgets
    // before the next pass).
    static void ForceBind(Binding& binding);

    // Input: offered to the bound bindings in list order; true when one consumed it.
    bool OnInput(const Plat::InputEvent* event);
    void QueueExecute(Binding* binding);
    // The match chat's input: whether it is open with the chat on screen, and closing it
    // (true when an open input was closed).
    bool IsChatInputOpen() const;
    bool CloseChatInput();
    void QueueWidgetPress(Binding* binding, int32_t argument);
    size_t GetPendingCallCount() const { return m_pendingCalls.size(); }

    // Targeting
    // Ends the current targeting (world view and binding), then makes `binding` (or nobody)
    // the targeting binding and, for a binding, puts the world view into targeting.
    void SetTargetingBinding(Binding* binding);
    Binding* GetTargetingBinding() const { return m_targetingBinding; }
    // Ends a running targeting: the world view out of targeting, EndTargeting once on the
    // binding, nobody targeting. Nothing when nobody targets.
    void CancelTargeting();
    // The world view's callbacks: a confirmed point (kept for the next ProcessPending; true)
    // and a cancel.
    bool OnWorldPick(const Math::Vector3f& position, UIEntity* hit, bool hitFlag);
    void OnWorldPickCancelled();
    const BindingPick& GetPick() const { return m_pick; }

    // Cursor: the targeting binding's, else a valid hover cursor, else the invalid key.
    Dictionary::Key GetCursorKey() const;
    void SetHoverCursorKey(Dictionary::Key key) { m_hoverCursorKey = key; }
    Dictionary::Key GetHoverCursorKey() const { return m_hoverCursorKey; }

private:
    void LeaveWorldViewTargeting();

    std::vector<Binding*> m_bindings;  // owned, registration order
    std::vector<PendingBindingCall> m_pendingCalls;
    Binding* m_targetingBinding = nullptr;
    BindingPick m_pick;
    const ModInputBinder* m_inputBinder;
    AreaOutlineList* m_areaOutlines;
    WorldViewSM* m_worldView = nullptr;
    Dictionary::Key m_hoverCursorKey;
    std::array<Binding*, static_cast<size_t>(BindingHostField::Count)> m_fieldBindings{};
    bool m_bindingsCreated = false;
};
