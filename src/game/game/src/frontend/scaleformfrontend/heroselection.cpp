/*
 * Drives the hero selection panels by reading heroes from HeroListSource and the slots from the
 * current match, then sending them to the form's movie as flat argument lists. The free functions
 * open a child panel for a slot, report whether it is shown and fill the rank-up box.
 * HeroSelection holds one panel's state: SetRace runs the lobby path from race name to selected
 * hero, and SelectBastionHero runs the survival path. Both end by calling hooks after the state is
 * stored, so an overriding panel can read the new choice through the getters.
 */
#include "game/game/src/frontend/scaleformfrontend/heroselection.h"

#include <algorithm>

#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/formarguments.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/ranktable.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace FEHelpers
{
namespace
{
constexpr int32_t kSelectSound = 2;
constexpr uint32_t kLevelText = 9120477;
constexpr uint32_t kNextLevelText = 9122825;
constexpr uint32_t kExperienceCaption = 9086278;
constexpr uint32_t kExperienceText = 38254;
constexpr int32_t kMaxPrestige = 3;
constexpr const char* kHeroPanel = "hero_selection_panel";
constexpr const char* kBastionHeroPanel = "bastion_hero_selection_panel";
constexpr const char* kChatLobby = "chat_lobby";
constexpr const char* kRankUpSound = "ui/fe/x_x_ui_levelup_army";
constexpr uint32_t kRankText = 9155389;
constexpr uint32_t kRankUpTitle = 9109689;
constexpr uint32_t kRankUpSubtitle = 9109682;

// False without a network manager or match interface, or when the interface gives no information;
// callers use the slots only after true.
bool ReadMatch(Net::MatchInfo& out)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    return match != nullptr && match->GetMatchInfo(out);
}

std::u16string Format(uint32_t id, int32_t value)
{
    LocString text;
    Localizer::FormatText(text, id, value);
    return text.GetText();
}

// Entry `index` of a list by level; `fallback` outside it.
template <typename T>
T AtLevel(const std::vector<T>& list, int32_t index, T fallback)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]
                                                                  : fallback;
}

// The experience at which a level starts, clamped to the table (0 for an empty one).
int32_t LevelExperience(const SurvivalHeroInfo& hero, int32_t level)
{
    if (hero.levelExperience.empty())
    {
        return 0;
    }
    // With ten entries the last is 9, so level 10 reads entry 9 and level -1 reads entry 0. The
    // empty table has returned already, as it would make last -1 and the clamp range invalid.
    const int32_t last = static_cast<int32_t>(hero.levelExperience.size()) - 1;
    return hero.levelExperience[static_cast<size_t>(std::clamp(level, 0, last))];
}

std::string PictureUrl(const std::string& name)
{
    // An empty name stays empty instead of being turned into a url.
    return name.empty() ? std::string() : MakeUITextureUrl(name);
}

const HeroSelectionPanelAccess* PanelOf(const BaseForm& form, const char* name)
{
    // The cast gives null both for a missing child and for a child form that does not implement
    // the panel interface.
    return dynamic_cast<const HeroSelectionPanelAccess*>(form.FindChildForm(name));
}
}  // namespace

void Receive_PopulateHeroList(BaseForm& form, const HeroDisplayList& heroes)
{
    FormArguments list;
    for (size_t index = 0; index < heroes.size(); ++index)
    {
        const HeroDisplay& hero = heroes[index];
        // The list is flat, so the order and number of values are a contract with the movie. Each
        // hero takes seven values plus three per wargear: a hero with two wargear items takes 13,
        // and the count sent as the seventh value tells where the next hero starts.
        list.Number(static_cast<double>(index))
            .Wide(hero.name)
            .Wide(hero.secondText)
            .Wide(hero.thirdText)
            .String(MakeUITextureUrl(CutHeroImagePath(hero.image)))
            .String(MakeUITextureUrl(CutHeroImagePath(hero.secondImage)))
            .Number(static_cast<double>(hero.wargear.size()));
        for (const HeroWargearDisplay& wargear : hero.wargear)
        {
            list.Wide(wargear.name)
                .Wide(wargear.secondText)
                .String(MakeUITextureUrl(CutHeroImagePath(wargear.image)));
        }
    }
    list.Send(form, "Receive_PopulateHeroList");
}

bool IsHeroSelectionShown(const BaseForm& form)
{
    const HeroSelectionPanelAccess* panel = PanelOf(form, kHeroPanel);
    return panel != nullptr && panel->IsHeroSelectShown();
}

bool IsBastionHeroSelectionShown(const BaseForm& form)
{
    const HeroSelectionPanelAccess* panel = PanelOf(form, kBastionHeroPanel);
    return panel != nullptr && panel->IsHeroSelectShown();
}

bool OpenHeroSelectionForSlot(BaseForm& form, int32_t slotIndex, uint8_t race,
                              HeroSelectionPanelAccess::Delegate onClose)
{
    auto* panel = dynamic_cast<HeroSelectionPanelAccess*>(form.FindChildForm(kHeroPanel));
    if (panel == nullptr)
    {
        return false;
    }
    if (const FormManager* forms = FormManager::GetFrontEndInstance())
    {
        // The focus is taken from the chat before the match is read, so the chat loses it even
        // when the slot turns out to be invalid and false is returned.
        if (BaseForm* chat = forms->FindForm(kChatLobby))
        {
            chat->Invoke("Receive_ClearFocus", nullptr, nullptr, 0);
        }
    }
    Net::MatchInfo info;
    if (!ReadMatch(info) || slotIndex < 0 || static_cast<size_t>(slotIndex) >= info.slots.size())
    {
        return false;
    }
    const Net::MatchSlotInfo& slot = info.slots[static_cast<size_t>(slotIndex)];
    // The race passed in wins over the slot's own unless it is 255. The third argument tells the
    // panel whether a computer player holds the slot.
    panel->OpenForSlot(slotIndex, race == HeroSelection::kNoRace ? slot.raceID : race,
                       slot.status == Net::kSlotComputer, onClose);
    return true;
}

bool OpenHeroSelectionForLocalSlot(BaseForm& form, uint8_t race,
                                   HeroSelectionPanelAccess::Delegate onClose)
{
    // Played before any check, so the click is heard even when no panel opens.
    PlayFrontEndSound(kSelectSound);
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::UserService* users = network != nullptr ? network->GetUserService() : nullptr;
    const uint64_t localUser = users != nullptr ? users->GetLocalUserID() : 0;
    Net::MatchInfo info;
    // An id of 0 stands for no local user and ends the search before it could be compared with the
    // slots' user ids.
    if (localUser == 0 || !ReadMatch(info))
    {
        return false;
    }
    for (size_t index = 0; index < info.slots.size(); ++index)
    {
        if (info.slots[index].userID == localUser)
        {
            return OpenHeroSelectionForSlot(form, static_cast<int32_t>(index), race, onClose);
        }
    }
    return false;
}

bool PopulateRankUp(BaseForm& box, const RankTable& ranks, uint8_t race, int32_t points)
{
    // Comes before the table lookup, so it is heard even when the box is then hidden.
    PlayNamedFrontEndSound(kRankUpSound);
    const int32_t rank = ranks.GetRank(points);
    const RankTable::Entry* entry = ranks.FindEntry(race, rank);
    if (entry == nullptr)
    {
        box.SetClipVisible(false);
        return false;
    }
    PlayNamedFrontEndSound(kRankUpSound);
    std::u16string raceName;
    // The result is ignored on purpose of the flow below: for a race without a display name
    // raceName stays empty and the titles are formatted with an empty name.
    HeroListSource::Instance().GetRaceDisplayName(race, raceName);
    LocString title;
    Localizer::FormatText(title, kRankUpTitle, raceName);
    LocString subtitle;
    Localizer::FormatText(subtitle, kRankUpSubtitle, raceName);
    FormArguments args;
    args.String(MakeUITextureUrl(entry->texture))
        .Wide(title.GetText())
        .Wide(Localizer::GetString(entry->nameId).GetText())
        .Wide(subtitle.GetText())
        .Wide(Format(kRankText, rank));
    args.Send(box, "Receive_Populate");
    return true;
}

void HeroSelection::SetRanks(const RankTable* ranks, RankingPointsQuery points)
{
    // Only the pointer is kept, so the table must outlive this object or be replaced by null,
    // which stops SetRace from sending ranks.
    m_ranks = ranks;
    m_points = points;
}

void HeroSelection::Receive_SetCurrentRank(const RankTable& ranks, int32_t points)
{
    const int32_t rank = ranks.GetRank(points);
    FormArguments args;
    args.Wide(Format(kRankText, rank))
        .Number(ranks.GetRankPoints(rank))
        .Number(ranks.GetNextRankPoints(rank));
    args.Send(m_form, "Receive_SetCurrentRank");
}

uint8_t HeroSelection::GetRememberedHero(uint8_t race) const
{
    const auto found = m_rememberedHeroes.find(race);
    return found != m_rememberedHeroes.end() ? found->second : 0;
}

void HeroSelection::SetRace(std::string_view raceIcon)
{
    const HeroListSource& source = HeroListSource::Instance();
    const uint8_t race = source.GetRaceIndex(raceIcon);
    Receive_CanAccessRace(race);
    // Stored before the hero list and the hook, so GetRace() already returns the new race in
    // OnRaceChanged. An unknown name is stored as well and leads to an empty hero list with the
    // default source.
    m_race = race;
    SelectDropDown(race);

    HeroDisplayList heroes;
    source.GetRaceHeroList(race, heroes);
    // The first race is set without a sound; from the second call on, each change plays it.
    if (m_raceSet)
    {
        PlayFrontEndSound(kSelectSound);
    }
    m_raceSet = true;
    Receive_PopulateHeroList(m_form, heroes);

    uint8_t hero = GetRememberedHero(race);
    // When a slot is edited, the remembered hero is dropped in favour of the slot's, and 0 is used
    // if the match cannot be read.
    if (m_slot != kNoSlot)
    {
        // The slot's hero byte may come from another machine, or from the race it had before.
        hero = 0;
        Net::MatchInfo info;
        if (ReadMatch(info) && m_slot >= 0 && static_cast<size_t>(m_slot) < info.slots.size())
        {
            // The slot's factionID serves as the hero index. With three heroes, a stored 2 is kept
            // while a stored 5 falls back to 0, so the form is not asked for a hero beyond the
            // list.
            const uint8_t stored = info.slots[static_cast<size_t>(m_slot)].factionID;
            hero = stored < heroes.size() ? stored : 0;
        }
    }
    // Must follow Receive_PopulateHeroList, since the index refers to the list just sent.
    m_form.SelectHero(hero);
    if (m_ranks != nullptr)
    {
        Receive_SetCurrentRank(*m_ranks, m_points != nullptr ? m_points(race) : 0);
    }

    FormArguments icon;
    icon.String(MakeUITextureUrl(source.GetRaceIconName(race))).Send(m_form, "Receive_SetRaceIcon");
    OnRaceChanged(race);
}

void HeroSelection::Receive_CanAccessRace(uint8_t race)
{
    FormArguments args;
    args.Bool(true);
    // The race name is a second argument that is left out entirely, not sent empty, when no single
    // race is to be named.
    if (!m_allRaces && race != kNoRace && race != Net::kRandomRace)
    {
        args.String(HeroListSource::Instance().GetRaceName(race));
    }
    args.Send(m_form, "Receive_CanAccessRace");
}

void HeroSelection::SelectBastionHero(int32_t index)
{
    if (m_slot == kNoSlot)
    {
        return;
    }
    // The drop-down follows the index before it is checked, so it moves even when the index is
    // outside the hero list and nothing else changes.
    SelectDropDown(index);
    SurvivalHeroInfo hero;
    if (!HeroListSource::Instance().GetSurvivalHeroInfo(index, hero))
    {
        return;
    }
    if (m_survivalHeroSelected)
    {
        PlayFrontEndSound(kSelectSound);
    }
    m_survivalHeroSelected = true;
    m_survivalHero = static_cast<uint8_t>(index);
    // Sent before the hook because it also updates the unlock item, which the hook may read
    // through GetUnlockItem().
    Receive_PopulateHeroInfo(index, hero);
    OnSurvivalHeroSelected(index, hero);
    Receive_ShowPrestigeButton(hero.level == hero.maxLevel, hero.prestige);
    m_form.SetHeroRotationVisible(true);
}

void HeroSelection::Receive_PopulateHeroInfo(int32_t index, const SurvivalHeroInfo& hero)
{
    const int32_t level = hero.level;
    const int32_t next = level + 1;
    // Table lookups use the capped levels while the texts use the plain ones. At level 3 of 10,
    // next and nextCapped are both 4. At level 10 of 10, next is 11 but nextCapped stays 10, so
    // the start and end experience are equal, and the next title is empty if the titles end at
    // level 10.
    const int32_t nextCapped = std::min(hero.maxLevel, next);
    const int32_t levelCapped = std::min(hero.maxLevel, level);
    const int32_t nextExperience = LevelExperience(hero, nextCapped);

    LocString progress;
    Localizer::FormatText(progress, kExperienceText, hero.experience, nextExperience);
    LocString caption;
    Localizer::FormatText(caption, kExperienceCaption, progress.GetText());

    const std::string unlock = AtLevel(hero.unlockImages, nextCapped, std::string());
    // Kept in full length; only the copy sent to the movie is cut.
    m_unlockItem = unlock;

    FormArguments args;
    args.Number(index)
        .Wide(hero.display.name)
        .Wide(hero.display.secondText)
        .String(MakeUITextureUrl(CutHeroImagePath(hero.display.image)))
        .Number(level)
        .Wide(Format(kLevelText, level))
        .Wide(Format(kNextLevelText, next))
        .Wide(AtLevel(hero.levelTitles, level, std::u16string()))
        .Wide(AtLevel(hero.levelTitles, next, std::u16string()))
        .Number(hero.experience)
        .Number(nextExperience)
        .Number(LevelExperience(hero, levelCapped))
        .Wide(caption.GetText())
        .String(unlock.empty() ? std::string() : "img://" + CutHeroImagePath(unlock))
        .String(PictureUrl(CutHeroImagePath(AtLevel(hero.levelImages, levelCapped, std::string()))))
        .String(PictureUrl(
            CutHeroImagePath(AtLevel(hero.levelSecondImages, levelCapped, std::string()))))
        .Number(hero.prestige);
    args.Send(m_form, "Receive_PopulateHeroInfo");
}

void HeroSelection::Receive_ShowPrestigeButton(bool atMaximumLevel, int32_t prestige)
{
    // The second flag is true for prestige 0 to 2 and false from 3 on, independent of whether the
    // hero is at maximum level.
    m_form.ShowPrestigeButton(atMaximumLevel, prestige < kMaxPrestige);
}

void HeroSelection::ShowBastionHeroSelect(std::string_view text)
{
    // A string_view need not end in a terminator, so the text is copied to get a valid C string
    // for the form.
    const std::string copy(text);
    m_form.ShowHeroSelect(copy.c_str(), m_secondMode);
    // IsHeroSelectShown() answers from this flag and does not ask the form, so showing or hiding
    // the choice directly on the form would leave it out of step.
    m_heroSelectShown = true;
}

void HeroSelection::HideBastionHeroSelect()
{
    m_form.HideHeroSelect();
    m_heroSelectShown = false;
}

void HeroSelection::OnRaceChanged(uint8_t race)
{
    static_cast<void>(race);
}

void HeroSelection::OnSurvivalHeroSelected(int32_t index, const SurvivalHeroInfo& hero)
{
    static_cast<void>(index);
    static_cast<void>(hero);
}

void HeroSelection::SelectDropDown(int32_t index)
{
    FEHelper::SetDropDownSelection(m_form, kRaceDropDown, index);
}
}  // namespace FEHelpers
