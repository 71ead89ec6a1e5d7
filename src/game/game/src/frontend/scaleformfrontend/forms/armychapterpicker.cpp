/*
 * Runs a drop-down of one race's chapters by passing race and key to a ChapterSelector and
 * relaying its choice to the result delegate. SetRace and SetKey come first, Rebuild then fills
 * the list, and a selection follows. The choice returns through OnSelected, which leaves the
 * delegate's answer in m_lastResult for ChooseByIndex.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/armychapterpicker.h"

#include <utility>

#include "game/gamemod/mod/teamcolourmanager.h"

namespace
{
// A race's chapters as the team-colour manager holds them now.
RaceChapters TeamColourChapters(uint8_t race)
{
    // Both lists stay empty while there is no manager.
    RaceChapters chapters;
    if (const TeamColourManager* manager = TeamColourManager::Instance())
    {
        chapters.user = manager->GetRaceChapterList(race);
        chapters.builtIn = manager->GetDefaultChapterList(race);
    }
    return chapters;
}
}  // namespace

// The selector's callback captures this object's address, which is one reason the picker can't be
// copied.
ArmyChapterPicker::ArmyChapterPicker(SFMovie* movie, const char* clipPath,
                                     ChapterSelector::ChapterSource source)
    : m_selector(movie, clipPath, source ? std::move(source) : &TeamColourChapters,
                 [this](const Chapter& chapter) { OnSelected(chapter); })
{
}

ArmyChapterPicker::~ArmyChapterPicker() = default;

void ArmyChapterPicker::SetRace(uint8_t race)
{
    m_race = race;
    m_selector.SetRaceId(race);
}

void ArmyChapterPicker::SetKey(int32_t key)
{
    m_key = key;
    m_selector.SetSlot(key);
}

void ArmyChapterPicker::Rebuild()
{
    m_selector.Fill();
}

void ArmyChapterPicker::SelectKeyEntry()
{
    m_selector.SelectSlot(m_key, GetOwnerChapter(m_race));
}

void ArmyChapterPicker::SetOwnerChapter(uint8_t race, int32_t chapterIndex)
{
    if (chapterIndex < 0)
    {
        // With the entry gone, GetOwnerChapter answers 0 again for the race.
        m_ownerChapters.erase(race);
        return;
    }
    m_ownerChapters[race] = chapterIndex;
}

int32_t ArmyChapterPicker::GetOwnerChapter(uint8_t race) const
{
    const auto found = m_ownerChapters.find(race);
    return found != m_ownerChapters.end() ? found->second : 0;
}

int32_t ArmyChapterPicker::GetSelectedChapterIndex() const
{
    return m_selector.GetSelectedIndex();
}

int32_t ArmyChapterPicker::ChooseByIndex(int32_t listIndex)
{
    // Reset first, so that an index the selector reports no choice for gives -1 and not the answer
    // of an earlier call.
    m_lastResult = -1;
    m_selector.SelectUIIndex(listIndex);
    return m_lastResult;
}

bool ArmyChapterPicker::CopySelectedChapter(Chapter& out) const
{
    const Chapter* chapter =
        ChapterAtTeamColourIndex(m_selector.GetChapters(), m_selector.GetSelectedIndex());
    if (chapter == nullptr)
    {
        return false;
    }
    out = *chapter;
    return true;
}

int32_t ArmyChapterPicker::GetRememberedIndex(int32_t key, uint8_t race) const
{
    return m_selector.GetRememberedIndex(key, race);
}

void ArmyChapterPicker::OnSelected(const Chapter& chapter)
{
    m_lastResult = m_result ? m_result(chapter) : -1;
}
