#pragma once

// The shared code behind the hero selection panels (the lobby's and the survival mode's):
// the hero list with its wargear, the race change, the survival hero's information and
// prestige button, showing the survival hero choice, and opening the hero selection panel
// for a lobby slot. A panel form owns one HeroSelection over its own form and overrides the
// hooks for the work that is its own (army colours, rotation, wargear display). The hero
// lists come from HeroListSource; a hero index that came from another machine is read only
// when it is inside the list. Main thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"

class BaseForm;
class RankTable;

namespace FEHelpers
{
// What a hero selection panel form tells and does for the code that opens it.
class HeroSelectionPanelAccess
{
public:
    using Delegate = fastdelegate::FastDelegate<void(int32_t slotIndex)>;

    virtual ~HeroSelectionPanelAccess() = default;
    virtual bool IsHeroSelectShown() const = 0;
    // Opens the panel for the lobby slot with the race (255: none chosen); `onClose` is called
    // when the panel closes.
    virtual void OpenForSlot(int32_t slotIndex, uint8_t race, bool computer, Delegate onClose) = 0;
    // The owner's delegate of a choice: (slot, race, hero, chapter index), slot -1 for a
    // cancel. A panel without choices to report ignores it.
    using ResultDelegate =
        fastdelegate::FastDelegate<void(int32_t slot, int32_t race, int32_t hero, int32_t chapter)>;
    virtual void SetResultDelegate(ResultDelegate result) { static_cast<void>(result); }
};

// "Receive_PopulateHeroList": per hero its index, three texts, two picture urls, the wargear
// count and per wargear two texts and a picture url.
void Receive_PopulateHeroList(BaseForm& form, const HeroDisplayList& heroes);

// Whether `form` has the child "hero_selection_panel" (respectively
// "bastion_hero_selection_panel") and it reports itself shown.
bool IsHeroSelectionShown(const BaseForm& form);
bool IsBastionHeroSelectionShown(const BaseForm& form);
// Opens the child "hero_selection_panel" of `form` for the slot of the current match: the
// chat lobby (the front end's form "chat_lobby") gives up the keyboard focus
// ("Receive_ClearFocus"), a race of 255 takes the slot's race. False (nothing
// opened) without the child or a match, or for a slot outside the match's slot list.
bool OpenHeroSelectionForSlot(BaseForm& form, int32_t slotIndex, uint8_t race,
                              HeroSelectionPanelAccess::Delegate onClose);

// The rank-up box: the level-up sound, then for a rank the table has an entry of, the sound
// again and "Receive_Populate" (the rank's picture, the race's titles, the rank's name and
// text); without such an entry the box's clip is hidden. False when it was hidden.
bool PopulateRankUp(BaseForm& box, const RankTable& ranks, uint8_t race, int32_t points);

// The shortcut for the local player's slot of the current match (the slot of the local user)
// after front-end sound 2; false without a local slot or when OpenHeroSelectionForSlot is.
bool OpenHeroSelectionForLocalSlot(BaseForm& form, uint8_t race,
                                   HeroSelectionPanelAccess::Delegate onClose);

class HeroSelection
{
public:
    static constexpr uint8_t kNoRace = 255;
    static constexpr int32_t kNoSlot = -1;
    static constexpr int32_t kRaceDropDown = 0;

    explicit HeroSelection(BaseForm& form) : m_form(form) {}
    virtual ~HeroSelection() = default;
    HeroSelection(const HeroSelection&) = delete;
    HeroSelection& operator=(const HeroSelection&) = delete;

    // ---- State of the panel
    // The lobby slot the panel edits; kNoSlot when it edits none.
    void SetSlot(int32_t slotIndex) { m_slot = slotIndex; }
    int32_t GetSlot() const { return m_slot; }
    // With every race open, Receive_CanAccessRace names none.
    void SetAllRacesAccessible(bool all) { m_allRaces = all; }
    // The panel's second mode, sent with the survival hero choice.
    void SetSecondMode(bool on) { m_secondMode = on; }
    uint8_t GetRace() const { return m_race; }
    // The hero the panel remembers for a race (0 until one is remembered).
    void RememberHero(uint8_t race, uint8_t hero) { m_rememberedHeroes[race] = hero; }
    uint8_t GetRememberedHero(uint8_t race) const;
    // Every remembered (race, hero), ascending by race.
    const std::map<uint8_t, uint8_t>& GetRememberedHeroes() const { return m_rememberedHeroes; }
    // "Receive_SetDropDownSelection" of the race drop-down with the list place.
    void SelectDropDown(int32_t index);
    uint8_t GetSelectedSurvivalHero() const { return m_survivalHero; }
    // The item the selected survival hero unlocks next ("" when none).
    const std::string& GetUnlockItem() const { return m_unlockItem; }
    bool IsHeroSelectShown() const { return m_heroSelectShown; }

    // A race's ranking points of the local player.
    using RankingPointsQuery = int32_t (*)(uint8_t race);
    // With a rank table the race change also sends the current rank.
    void SetRanks(const RankTable* ranks, RankingPointsQuery points);

    // ---- Race and hero choice of the lobby
    // The race of the icon name: access, drop-down, hero list, the hero to select (the edited
    // slot's hero when inside the list, else 0; without a slot the remembered one), the race
    // icon, then OnRaceChanged.
    void SetRace(std::string_view raceIcon);
    // "Receive_CanAccessRace": true alone for every race open or a race of 255 or 254, else
    // true and the race's internal name.
    void Receive_CanAccessRace(uint8_t race);
    // "Receive_SetCurrentRank": the rank text of the points' rank, its points and the next
    // rank's points.
    void Receive_SetCurrentRank(const RankTable& ranks, int32_t points);

    // ---- Survival mode
    // Does nothing without a slot; selects the index in the drop-down, and for an index inside
    // the survival hero list: remembers it, sends its information, OnSurvivalHeroSelected,
    // the prestige button and the hero rotation.
    void SelectBastionHero(int32_t index);
    void Receive_PopulateHeroInfo(int32_t index, const SurvivalHeroInfo& hero);
    // "Receive_ShowPrestigeButton" with the flag and whether the hero may still prestige.
    void Receive_ShowPrestigeButton(bool atMaximumLevel, int32_t prestige);
    void ShowBastionHeroSelect(std::string_view text);
    void HideBastionHeroSelect();

protected:
    // ---- Hooks of the panel (nothing by default)
    // After a race change: army colours, slot selection, hero rotation.
    virtual void OnRaceChanged(uint8_t race);
    // After a survival hero was selected: army colours, party code, wargear display.
    virtual void OnSurvivalHeroSelected(int32_t index, const SurvivalHeroInfo& hero);

    BaseForm& GetForm() const { return m_form; }

private:
    BaseForm& m_form;
    int32_t m_slot = kNoSlot;
    bool m_allRaces = false;
    bool m_secondMode = false;
    uint8_t m_race = kNoRace;
    bool m_raceSet = false;
    bool m_survivalHeroSelected = false;
    uint8_t m_survivalHero = 0;
    bool m_heroSelectShown = false;
    std::string m_unlockItem;
    std::map<uint8_t, uint8_t> m_rememberedHeroes;
    const RankTable* m_ranks = nullptr;
    RankingPointsQuery m_points = nullptr;
};
}  // namespace FEHelpers
