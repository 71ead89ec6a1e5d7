#pragma once

// The command card's ability row and global-ability row of the selection panel. Every frame it
// works out which abilities and structures the selection (or, in a survival game, the local
// hero) offers, keeps one child button per ability or structure (reused by ability group, then
// from spare lists, so an unchanged selection costs nothing), places the children into the
// numbered clips of each row by their preferred slots and drives their bind, update and unbind
// itself: only the manager is registered in the host. The extra buttons that the factory
// hands over (unload, listening post, cancel build) go after the shown abilities in the
// ability row. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindingfactory.h"

class BindingAbilityButton;
class BindingBuildButton;
class BindingCommandButton;
class Entity;
class ModPlayer;
class PropertyBagGroup;
class Squad;

// One ability the selection offers and the owners that have it.
struct AbilityButtonEntry
{
    const PropertyBagGroup* ability = nullptr;
    std::vector<ConstOwnerPointer> owners;
};
// Kept in ability-group order, one entry per ability.
using AbilityButtonEntries = std::vector<AbilityButtonEntry>;

class BindingAbilityButtonManager : public Binding, public BindingExtraButtonOwner
{
public:
    static constexpr int32_t kAbilityRowLastSlot = 6;
    static constexpr int32_t kGlobalRowLastSlot = 3;

    explicit BindingAbilityButtonManager(BindingHost* host);
    ~BindingAbilityButtonManager() override;

    // Binding
    void RefreshHotkeys() override;
    // A local player and no replay running.
    bool IsActive(const BindingUpdateContext& context) override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    bool OnInput(const Plat::InputEvent* event) override;

    // BindingExtraButtonOwner: a command button joins the extra buttons (others are dropped).
    void AddExtraButton(std::unique_ptr<Binding> button) override;

    // The scripts' switch of the global row.
    void SetGlobalAbilitiesVisible(bool visible) { m_globalAbilitiesVisible = visible; }
    bool AreGlobalAbilitiesVisible() const { return m_globalAbilitiesVisible; }

    // Lists (read by tests and the meter bindings)
    const std::vector<BindingAbilityButton*>& GetAbilityButtons() const { return m_ability; }
    const std::vector<BindingAbilityButton*>& GetGlobalAbilityButtons() const { return m_global; }
    const std::vector<BindingAbilityButton*>& GetHeroAbilityButtons() const { return m_hero; }
    const std::vector<BindingBuildButton*>& GetBuildButtons() const { return m_build; }
    const std::vector<BindingBuildButton*>& GetGlobalBuildButtons() const { return m_globalBuild; }
    const std::vector<BindingCommandButton*>& GetActiveExtraButtons() const
    {
        return m_activeExtra;
    }
    const std::vector<BindingCommandButton*>& GetExtraButtons() const { return m_extra; }

    // Places a row: sorted by sort key, each button at its preferred slot as far as the room
    // for the buttons after it allows, never left of the next free slot; a moved button is
    // unbound first; each is then driven as the host drives a binding.
    static void LayOut(std::vector<BindingCommandButton*> buttons, int32_t lastSlot,
                       const BindingUpdateContext& context);

    // The abilities the current selection, the local player and the survival hero offer.
    static AbilityButtonEntries CollectSelectionAbilities(const BindingUpdateContext& context);
    static AbilityButtonEntries CollectPlayerAbilities(const BindingUpdateContext& context);
    static AbilityButtonEntries CollectHeroAbilities(const BindingUpdateContext& context);

private:
    using AbilityList = std::vector<BindingAbilityButton*>;
    using BuildList = std::vector<BindingBuildButton*>;

    void RefreshBuildButtons(const BindingUpdateContext& context);
    // Reuses the list's buttons by ability, then spares, then makes new ones; the buttons left
    // over are unbound into the spares.
    void Synchronise(const AbilityButtonEntries& entries, AbilityList& current, AbilityList& spare,
                     bool global);
    void RebuildActiveExtraButtons(const BindingUpdateContext& context);
    void ShowGlobalAnchor();

    AbilityList m_ability;
    AbilityList m_global;
    AbilityList m_hero;
    AbilityList m_spareAbility;
    AbilityList m_spareGlobal;
    AbilityList m_spareHero;
    BuildList m_build;
    BuildList m_globalBuild;
    std::vector<BindingCommandButton*> m_activeExtra;
    std::vector<BindingCommandButton*> m_extra;  // owned
    bool m_globalAbilitiesVisible = true;
};

// Game-type questions of the command card: a survival game, a campaign game.
bool IsBastionGameType();
bool IsCampaignGameType();
// The local player's survival hero squad (HUDQueries::FindLocalHeroSquad) in a survival game;
// null otherwise.
const Squad* FindLocalBastionHeroSquad(const BindingUpdateContext& context);
