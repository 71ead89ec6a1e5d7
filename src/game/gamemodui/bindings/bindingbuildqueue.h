#pragma once

// The production queue of the selected building (or of the one sub-selected squad) in the
// selection panel: up to five queued items with icon, tooltip and costs, a progress dial on
// the item in production, and a frame label that chooses the queue's look ("hq", "common",
// "commander"). Releasing a queue button cancels the item it shows, through the command
// proxy, at the next frame step. Everything is read from the proxy's predicted queue each
// frame, so an item cancelled or ordered a moment ago shows at once. Main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindingbutton.h"  // QueueWidgetPressEndingTargeting

class BindingUpdateContext;
class LocString;
class ProductionItem;
class ProductionQueueEntry;
class SFButton;
class Squad;
struct ProductionOwner;
class SFProgressDial;
class SFWidget;

// Whose queue the selection shows: the single selected entity, else the first sub-selected
// squad; no owner when there is neither.
ConstOwnerPointer GetSelectionProductionOwner(const BindingUpdateContext& context);

// What a queue button shows of a production item: its icon, title and text (null: none);
// `set` false when the item offers nothing to show (the button keeps its look).
struct ProductionItemLook
{
    bool set = false;
    std::string icon;
    const LocString* title = nullptr;
    const LocString* text = nullptr;
};
// `ownerSquad` is the producing squad (a reinforcement shows that squad).
ProductionItemLook GetProductionItemLook(const ProductionItem& item, const Squad* ownerSquad);

class BindingBuildQueue : public Binding
{
public:
    static constexpr size_t kButtonCount = 5;
    // The extra text of every queue tooltip.
    static constexpr uint32_t kTooltipExtraText = 9106026;
    // The tooltip kind the queue buttons send (the hovered widget's own record).
    static constexpr int32_t kTooltipKind = 2;

    explicit BindingBuildQueue(BindingHost* host);

    // Binding
    // Not in Bastion games; only while the local player may see the selection's production
    // (a single entity, or exactly one sub-selected squad) and its owner has a queue.
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    // `argument` is the index of the released queue button: its item is cancelled.
    void OnWidgetPressed(const BindingUpdateContext& context, int32_t argument) override;

    SFWidget* GetShell() const { return m_shell; }
    SFButton* GetButton(size_t index) const;
    SFProgressDial* GetProducingDial() const { return m_producingDial; }
    // The item id a button keeps for its cancel; -1 for none (or an index out of range).
    int32_t GetButtonItemId(size_t index) const;

private:
    // What was last sent for a button, so that an unchanged frame sends nothing.
    struct SentTooltip
    {
        bool sent = false;
        std::u16string title;
        std::u16string text;
        std::array<float, 4> costs{};
        int32_t number = 0;
    };

    void OnQueueButtonReleased(SFWidget* widget, const char* argument);
    // Shows one entry on its button: icon, item id, enabled flag and tooltip.
    void FillButton(size_t index, SFButton& button, const ProductionQueueEntry& entry,
                    const ProductionOwner& producer, const Squad* ownerSquad, bool enabled);
    void PlayShellLabel(const char* label);
    void SendTooltip(size_t index);
    void ResetSent();

    SFWidget* m_shell = nullptr;
    std::array<SFButton*, kButtonCount> m_buttons{};
    SFProgressDial* m_producingDial = nullptr;
    std::string m_shellLabel;  // the frame label last played; empty after Bind
    std::array<SentTooltip, kButtonCount> m_sentTooltips{};
};
