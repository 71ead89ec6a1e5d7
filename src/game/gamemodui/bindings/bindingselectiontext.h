#pragma once

// The selection's name, type, owner and level lines on the selection panel: of the single
// selected entity, or of the first sub-selected squad when the sub-selection is one squad or
// squads of one blueprint. A squad's level line flashes for a while after the squad gains a
// level while it stays selected. The owner line of a garrison whose occupants the local player
// cannot see names no owner. Display only; inactive for observers, replays and in survival
// games. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"

class Player;
class SFText;
class SFWidget;

class BindingSelectionText : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 0;  // the selection panel
    static constexpr uint32_t kLevelTextId = 9036325;
    static constexpr uint32_t kNoOwnerTextId = 38100;
    // Updates a level gained flashes for, alternating with the world's frame parity.
    static constexpr int32_t kFlashUpdates = 30;
    static constexpr int32_t kNoFlash = 1000;
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr uint32_t kFlashColour = 0xFFC08080u;  // red 192, green 128, blue 128

    // `refreshInterval` is the creation table's value for this binding.
    explicit BindingSelectionText(BindingHost* host, int32_t refreshInterval = 0);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

    int32_t GetRefreshInterval() const { return m_refreshInterval; }
    int32_t GetFlashCount() const { return m_flashCount; }

private:
    // Name, type and level of the single entity; its owner.
    const Player* ShowEntity(const BindingUpdateContext& context);
    // Name, type and level of the first sub-selected squad; its owner (null for squads of
    // different blueprints).
    const Player* ShowSquad(const BindingUpdateContext& context);
    void ShowLevel(uint32_t level, uint32_t colour);
    void HideLevel();
    void ShowOwner(const BindingUpdateContext& context, const Player* owner);

    SFWidget* m_group = nullptr;
    SFText* m_name = nullptr;
    SFText* m_type = nullptr;
    SFText* m_owner = nullptr;
    SFText* m_level = nullptr;
    uint32_t m_lastLevel = 0;
    // The squad last shown, by id, so that a squad gone and another made in its place never
    // pass for the same one.
    uint32_t m_lastSquadId;
    int32_t m_flashCount = kNoFlash;
    int32_t m_refreshInterval;
};
