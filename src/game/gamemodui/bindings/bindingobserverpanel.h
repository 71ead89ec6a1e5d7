#pragma once

// The observer controls in the playback panel's movie (panel slot 54): the fog-of-war option
// list, the infantry-fog toggle, the arrow that marks a unit or a point for viewers, the large
// ("jumbo") cursor, a minimise and a hide-UI button, each with a hot key. Active while the
// viewer only watches (a replay plays, or there is no local player) outside a campaign.
//
// The fog choices change what the viewer sees only: the fog-of-war texture's display switch
// and the observer's vision mask. The world's own fog switch, which the simulation's
// visibility queries read, is never touched. Main thread.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/math/vector.h"
#include "game/gamemodui/bindings/binding.h"

class Entity;
class SFButton;
class SFMovie;
class SFWidget;
class World;

namespace ExtendedWidgets
{
class DropDownBox;
}

// Where the viewer's fog choices go: the fog-of-war texture installs its display switch and
// the observer's vision choice here while it exists (the texture's library sits above this one).
struct ViewerFogDisplay
{
    bool (*isShown)() = nullptr;
    void (*show)(bool shown) = nullptr;
    void (*choose)(int32_t optionSet, int32_t option) = nullptr;
};

// What the binding reads and changes outside its widgets; the running match's by default.
class ObserverPanelServices
{
public:
    virtual ~ObserverPanelServices() = default;

    // The display the default fog operations use; null: none (main thread).
    static void SetViewerFogDisplay(const ViewerFogDisplay* display);

    // The match set-up's game type bits; 0 without a set-up.
    virtual int32_t GetGameType() const;
    // A campaign runs (its manager exists).
    virtual bool HasCampaign() const;
    // A replay plays (the world's observer marker is set).
    virtual bool IsWatchingReplay() const;
    // The scenario's player count (the match description's slots).
    virtual int32_t GetScenarioPlayerCount() const;
    // The playback panel's movie and its fog option list; null while there is none.
    virtual SFMovie* FindPlaybackPanel() const;
    virtual ExtendedWidgets::DropDownBox* FindFogList() const;
    // The viewer's fog display: shown or not, and which fields' sight it shows.
    virtual bool IsFogShown() const;
    virtual void ShowFog(bool shown);
    virtual void SetFogChoice(int32_t optionSet, int32_t option);
    // The HUD's movie layers (all but the playback panel's own) shown or hidden.
    virtual void SetHUDLayersVisible(bool visible);
    // The viewers' arrow on a unit's actor or on the ground; 0 when nothing started.
    virtual uint32_t StartEntityArrow(const Entity& entity);
    virtual void StopEntityArrow(const World* world, uint32_t entityId, uint32_t handle);
    virtual uint32_t StartGroundArrow(const Math::Vector3f& position);
    virtual void StopGroundArrow(uint32_t handle);
};

class BindingObserverPanel : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 54;
    static constexpr int32_t kPlaybackLayer = 6;
    static constexpr uint32_t kFreeForAllTypes = 0x780;
    static constexpr int32_t kOptionCount = 4;
    static constexpr int32_t kOptionSets = 2;
    static constexpr int32_t kNoFogOption = 3;  // the last option shows everything

    // The buttons in the order of their hot keys.
    enum Button : int32_t
    {
        kInfantryFog = 0,
        kArrow,
        kCursor,
        kMinimize,
        kHideUI,
        kButtonCount,
        kFogList = kButtonCount,  // the press argument of the option list's change
    };

    explicit BindingObserverPanel(BindingHost* host);
    BindingObserverPanel(BindingHost* host, std::unique_ptr<ObserverPanelServices> services);
    ~BindingObserverPanel() override;

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    void OnWidgetPressed(const BindingUpdateContext& context, int32_t argument) override;
    bool OnInput(const Plat::InputEvent* event) override;
    void UpdateTargetCursor(const BindingUpdateContext& context) override;
    bool OnTargetPicked(const BindingUpdateContext& context, const BindingPick* pick,
                        uint32_t entityId, uint8_t hitFlag, uint8_t queueHeld) override;

    // The option set of a scenario's player count: count / 2 - 1 for 2 to 5 players; fewer
    // take the first set and more the last, so the list never reads outside the table.
    static int32_t OptionSetFor(int32_t playerCount);
    // The option's text id and vision mask; 0 for a set or option outside the table.
    static uint32_t GetOptionText(int32_t optionSet, int32_t option);
    static uint32_t GetOptionMask(int32_t optionSet, int32_t option);

    // Read by the in-game UI and the minimap.
    int32_t GetFogOption() const { return m_fogOption; }
    int32_t GetOptionSet() const { return m_optionSet; }
    bool IsInfantryFogOn() const { return m_infantryFog; }
    bool IsJumboCursorOn() const { return m_jumboCursor; }
    bool IsUIVisible() const { return m_uiVisible; }
    bool IsMinimized() const { return m_minimized; }
    bool IsListFilled() const { return m_listFilled; }
    // Escape while an arrow exists asks for its removal at the next update.
    void RequestRemoveArrow() { m_removeArrowRequested = true; }
    bool HasArrow() const { return m_arrowHandle != 0; }
    uint32_t GetArrowEntity() const { return m_arrowEntity; }

private:
    bool IsFreeForAll() const;
    void OnButtonReleased(SFWidget* widget, const char* argument);
    void OnFogOptionChanged(ExtendedWidgets::DropDownBox* list, int32_t item);
    void SelectFogOption(int32_t option);
    void RemoveArrow(const World* world);

    std::unique_ptr<ObserverPanelServices> m_services;
    int32_t m_fogOption = 2;
    int32_t m_optionSet = 1;
    SFWidget* m_panel = nullptr;  // "/observer_panel_mc", valid while bound
    std::array<SFButton*, kButtonCount> m_buttons{};
    ExtendedWidgets::DropDownBox* m_fogList = nullptr;  // the playback panel's, hooked at bind

    bool m_listFilled = false;
    bool m_uiVisible = true;
    bool m_minimized = false;
    bool m_infantryFog = true;
    bool m_jumboCursor = false;
    bool m_removeArrowRequested = false;
    uint32_t m_arrowHandle = 0;
    uint32_t m_arrowEntity = 0;      // 0: the arrow stands on the ground
    const World* m_world = nullptr;  // the world of the last update, for the arrow's removal
};
