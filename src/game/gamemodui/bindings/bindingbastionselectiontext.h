#pragma once

// The selection text of survival games: always the local player's hero, whatever is
// selected: the hero squad's name, its player's gamer tag, the hero's level and the player's
// kill count in the match. The owner line stays hidden. Display only; active in survival
// games. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"

class ModPlayer;
class PropertyBagGroup;
class SFText;
class SFWidget;
class Squad;
class World;

// The local player's hero squad in a survival game: its first squad that holds a unit of the
// type "hero" and, when the match's hero is known, is of that hero's blueprint; null without a
// player or such a squad.
const Squad* FindLocalHeroSquad(const ModPlayer* player, const World* world,
                                const PropertyBagGroup* heroBlueprint);

class BindingBastionSelectionText : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 0;  // the selection panel
    static constexpr uint32_t kHeroLevelTextId = 9122797;

    explicit BindingBastionSelectionText(BindingHost* host);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

private:
    SFWidget* m_group = nullptr;
    SFText* m_name = nullptr;
    SFText* m_gamerTag = nullptr;
    SFText* m_owner = nullptr;
    SFText* m_level = nullptr;
    SFWidget* m_killsLabel = nullptr;
    SFText* m_killCount = nullptr;
};
