#pragma once

// The reinforcement area of the selection panel for the one sub-selected squad: the reinforce
// button (buys back lost members; disabled while a requirement blocks it or the squad
// retreats), the queue button (the number of reinforcements queued and the progress of the one
// in production; a press cancels the last one queued), the squad size (members present of
// the squad's maximum) and the marker of automatic reinforcement. A right-button release over
// the reinforce button switches automatic reinforcement of the squad, as the overwatch hot key
// does. The marks belong to the in-game UI, which also gives the reinforcements; the bindings
// only read and switch them. Orders go through the command proxy. Main thread.

#include <cstddef>
#include <cstdint>
#include <span>

#include "game/gamemodui/bindings/binding.h"

class AutomaticOrders;
class PropertyBagGroup;
class SFButton;
class SFProgressDial;
class SFText;
class SFWidget;
class Squad;
class World;

// Where the reinforcement bindings find the in-game UI's automatic orders and its selection.
// The default reaches the running in-game UI.
class AutoReinforceSource
{
public:
    virtual ~AutoReinforceSource() = default;
    // Null while there is no in-game UI.
    virtual AutomaticOrders* GetAutomaticOrders() const;
    // The simulation squad id of the selection's first UI squad; 0 when there is none.
    virtual uint32_t GetFirstSelectedSquadID() const;

    static AutoReinforceSource& Default();
};

// Whether the reinforcement bindings apply: a playing local player outside survival games and
// replays, who may command the one sub-selected squad (no single entity selected); the squad
// has members, reinforcement data (outside campaigns, or not reinforcing by itself there) and a
// production queue offering at least one reinforcement.
bool IsReinforcementBindingActive(const BindingUpdateContext& context);
// The squad's fill count: its members, and its limit (per loadout entry the larger of the
// entry's limit and its members; a member of no entry adds one to both).
void CountSquadFill(const World* world, const Squad& squad, int32_t& present, int32_t& maximum);

// Marks the selection's first squad for automatic reinforcement, or unmarks it when marked;
// false (nothing changed) when the squad is gone or there are no automatic orders.
bool ToggleAutomaticReinforcement(const AutoReinforceSource& source, const World* world);

// Whether a production refusal reason keeps the reinforce button disabled. A shortfall of a
// resource kind (4 to 7, with the cannot-afford reason 3 that comes before it) does not: the
// button stays enabled and the simulation refuses the order.
bool IsBlockingReinforceReason(std::span<const int32_t> reasons, size_t index);

class BindingReinforcement : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 0;  // the selection panel
    // The arguments of OnWidgetPressed: which button was pressed.
    static constexpr int32_t kReinforcePressed = 0;
    static constexpr int32_t kQueuePressed = 1;
    // Localised texts.
    static constexpr uint32_t kSquadSizeTextId = 38254;
    static constexpr uint32_t kTooltipTitleId = 9100272;
    static constexpr uint32_t kTooltipTextId = 9108357;
    static constexpr uint32_t kTooltipExtraTextId = 9100273;
    // The tooltip kind of the reinforce button: the button's own tooltip record.
    static constexpr int32_t kTooltipKind = 2;

    explicit BindingReinforcement(BindingHost* host);

    // Binding
    void RefreshHotkeys() override;
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    // The "reinforce" hot key: as a press of the reinforce button.
    void Execute(const BindingUpdateContext& context) override;
    void OnWidgetPressed(const BindingUpdateContext& context, int32_t argument) override;
    // A right-button release over the reinforce button switches automatic reinforcement; the
    // switch's answer consumes the event.
    bool OnInput(const Plat::InputEvent* event) override;

    // Null: the default (the running in-game UI). Not owned.
    void SetAutoReinforceSource(const AutoReinforceSource* source) { m_source = source; }
    bool CanReinforce() const { return m_canReinforce; }
    // The blueprint the reinforce button orders; null before an update found one.
    const PropertyBagGroup* GetStoredBlueprint() const;

private:
    const AutoReinforceSource& Source() const;
    void OnButtonPressed(SFWidget* widget, const char* argument);
    void UpdateReinforceButton(const BindingUpdateContext& context, const Squad& squad);
    void UpdateSquadSize(const BindingUpdateContext& context, const Squad& squad);
    void UpdateQueue(const BindingUpdateContext& context, const Squad* squad);

    SFButton* m_reinforceButton = nullptr;
    SFWidget* m_overwatchMarker = nullptr;
    SFButton* m_queueButton = nullptr;
    SFText* m_queueCountText = nullptr;
    SFProgressDial* m_queueDial = nullptr;
    SFWidget* m_squadFull = nullptr;
    SFText* m_squadFullText = nullptr;
    SFWidget* m_squadPartial = nullptr;
    SFText* m_squadPartialText = nullptr;
    SFText* m_hotkeyText = nullptr;
    bool m_canReinforce = false;
    bool m_tooltipSent = false;
    const AutoReinforceSource* m_source = nullptr;
    const World* m_world = nullptr;  // of the last update, for the right-button switch
};
