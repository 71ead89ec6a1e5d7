/*
 * Turns a pick in a sorted, filtered drop-down into a chapter and remembers it. Three numberings
 * meet here: the box position, the UI index and the team-colour index; ChapterList links the first
 * two, the Convert functions the last two. A pick runs from OnSelectItem through SelectUIIndex,
 * which stores the team-colour index and then calls the owner's delegate. After SetRaceId, Fill
 * has to run before anything is selected, because the conversions read the chapters last filled
 * while the memory is keyed by the current race.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/chapterselector.h"

#include <algorithm>

#include "engine/debug/content.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/scaleform/extendedwidgets.h"

namespace
{
constexpr const char* kUIToTeamColoursSource =
    "Army Painter::ConvertChapterIndexFromUIToTeamColours";
constexpr const char* kTeamColoursToUISource =
    "Army Painter::ConvertChapterIndexFromTeamColoursToUI";
constexpr const char* kInvalidChapter = "Tried to load up an invalid chapter index: %d, race: %d.";
}  // namespace

// User chapters have the same number on both sides; for built-in ones the loop counts listed
// chapters until it reaches the wanted one. With two user chapters and built-ins A (listed), B
// (hidden) and C (listed), UI index 3 looks for listed chapter 1, skips B, finds C at position 2
// and gives 2 + 2 = 4.
int32_t ConvertChapterIndexFromUIToTeamColours(const RaceChapters& chapters, uint8_t raceId,
                                               int32_t uiIndex)
{
    const int32_t users = static_cast<int32_t>(chapters.user.size());
    if (uiIndex >= 0 && uiIndex < users)
    {
        return uiIndex;
    }
    int32_t listed = 0;
    // A negative index fails the first condition at once and goes straight to the log.
    for (size_t position = 0; uiIndex >= users && position < chapters.builtIn.size(); ++position)
    {
        if (!chapters.builtIn[position].armyPainterVisibility)
        {
            continue;
        }
        if (listed == uiIndex - users)
        {
            return users + static_cast<int32_t>(position);
        }
        ++listed;
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, kUIToTeamColoursSource,
                          kInvalidChapter, uiIndex, static_cast<int32_t>(raceId));
    return 0;
}

// The inverse of the function above. In the same example index 4 is built-in 2 with one listed
// chapter before it, giving UI index 3, while index 3 names the hidden B and gives -1.
int32_t ConvertChapterIndexFromTeamColoursToUI(const RaceChapters& chapters, uint8_t raceId,
                                               int32_t index)
{
    const int32_t users = static_cast<int32_t>(chapters.user.size());
    if (index >= 0 && index < users)
    {
        return index;
    }
    const int32_t builtIn = index - users;
    // The test against users comes first, so a negative builtIn is never cast to size_t.
    if (index >= users && static_cast<size_t>(builtIn) < chapters.builtIn.size() &&
        chapters.builtIn[static_cast<size_t>(builtIn)].armyPainterVisibility)
    {
        // Only the listed built-in chapters before it count.
        int32_t position = 0;
        for (int32_t i = 0; i < builtIn; ++i)
        {
            position += chapters.builtIn[static_cast<size_t>(i)].armyPainterVisibility ? 1 : 0;
        }
        return users + position;
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, kTeamColoursToUISource,
                          kInvalidChapter, index, static_cast<int32_t>(raceId));
    return -1;
}

// The order of the Add calls defines the UI index: user chapters first, then listed built-ins
// without gaps. Both conversions count in this order, so a change here has to be made there too.
void FillListFromGameDataTables(ChapterList& list, const RaceChapters& chapters)
{
    list.Clear();
    for (const Chapter& chapter : chapters.user)
    {
        list.Add(chapter.keyName, true);
    }
    for (const Chapter& chapter : chapters.builtIn)
    {
        if (chapter.armyPainterVisibility)
        {
            list.Add(chapter.keyName, false);
        }
    }
    list.SortAndShow();
}

const Chapter* ChapterAtTeamColourIndex(const RaceChapters& chapters, int32_t index)
{
    const size_t users = chapters.user.size();
    if (index < 0)
    {
        return nullptr;
    }
    const auto at = static_cast<size_t>(index);
    if (at < users)
    {
        return &chapters.user[at];
    }
    // Here at is no less than users, so the subtraction cannot wrap. Hidden built-in chapters are
    // returned as well.
    return at - users < chapters.builtIn.size() ? &chapters.builtIn[at - users] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The selector

ChapterSelector::ChapterSelector(SFMovie* movie, const char* path, ChapterSource source,
                                 SelectionDelegate selected)
    : m_box(movie != nullptr ? std::make_unique<ExtendedWidgets::DropDownBox>(movie, path, 0, false)
                             : nullptr),
      m_list(m_box.get()),
      m_source(std::move(source)),
      m_onSelected(std::move(selected))
{
    if (m_box != nullptr)
    {
        // The handler is bound to this object's address, which stays valid because the selector
        // cannot be copied.
        m_box->SetSelectHandler(fastdelegate::MakeDelegate(this, &ChapterSelector::OnSelectItem));
    }
}

ChapterSelector::~ChapterSelector() = default;

void ChapterSelector::Fill()
{
    // Without a source the race has no chapters and the list ends up empty.
    m_chapters = m_source ? m_source(m_raceId) : RaceChapters{};
    FillListFromGameDataTables(m_list, m_chapters);
}

void ChapterSelector::SelectSlot(int32_t slot, int32_t newPairIndex)
{
    m_slot = slot;
    if (m_list.GetCount() == 0)
    {
        return;  // the race has no chapter to show
    }
    // try_emplace stores the new index only when the pair is absent. If (0, race) already
    // remembers 4, calling with newPairIndex 1 still yields 4. A negative new index is raised to
    // 0.
    const int32_t index =
        m_remembered.try_emplace({slot, m_raceId}, std::max(newPairIndex, 0)).first->second;
    const int32_t uiIndex = ConvertChapterIndexFromTeamColoursToUI(m_chapters, m_raceId, index);
    // An index that is no longer listed falls back to UI index 0, the entry added first, which
    // sorting may have placed further down the box. SelectUIIndex then overwrites the remembered
    // value.
    SelectUIIndex(uiIndex >= 0 ? uiIndex : 0);
}

void ChapterSelector::SelectUIIndex(int32_t uiIndex)
{
    const int32_t position = m_list.FindPosition(uiIndex);
    if (m_box != nullptr && position >= 0)
    {
        m_box->SelectItem(position);
    }
    const int32_t index = ConvertChapterIndexFromUIToTeamColours(m_chapters, m_raceId, uiIndex);
    m_selected = index;
    // Selection and memory are both updated before the delegate runs, so an owner that queries the
    // selector from its callback sees the new choice.
    m_remembered[{m_slot, m_raceId}] = index;
    const Chapter* chapter = ChapterAtTeamColourIndex(m_chapters, index);
    if (chapter != nullptr && m_onSelected)
    {
        m_onSelected(*chapter);
    }
}

void ChapterSelector::SelectFirstEntry()
{
    const int32_t first = m_list.ListIndexAt(0);
    if (first >= 0)
    {
        SelectUIIndex(first);
    }
}

bool ChapterSelector::IsUserChapterSelected() const
{
    // User chapters occupy the team-colour indices from 0 up to their count, so one range check is
    // enough.
    return m_selected >= 0 && static_cast<size_t>(m_selected) < m_chapters.user.size();
}

int32_t ChapterSelector::GetRememberedIndex(int32_t slot, uint8_t raceId) const
{
    const auto found = m_remembered.find({slot, raceId});
    return found != m_remembered.end() ? found->second : -1;
}

bool ChapterSelector::SaveLastUsedChapters(const std::vector<uint8_t>& raceIds) const
{
    TeamColourManager* manager = TeamColourManager::Instance();
    if (manager == nullptr)
    {
        return false;
    }
    for (uint8_t raceId : raceIds)
    {
        // Memory is read for the current slot only; a race with nothing remembered there keeps the
        // manager's present value.
        const int32_t remembered = GetRememberedIndex(m_slot, raceId);
        if (remembered >= 0)
        {
            manager->SetLastUsedChapterIndex(raceId, remembered);
        }
    }
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    // The manager already holds the new indices at this point; without a profile they are just not
    // written out.
    if (profile == nullptr)
    {
        return false;
    }
    const ModSetup* setup = ModSetup::Instance();
    // The settings are filled in before the profile is saved, so the file includes them. Without a
    // mod setup each race name is empty.
    manager->SaveProfile(profile->GetSettings(), [setup](uint8_t raceId)
                         { return setup != nullptr ? setup->GetRaceName(raceId) : std::string(); });
    return profile->Save();
}

void ChapterSelector::OnSelectItem(ExtendedWidgets::DropDownBox* /*box*/, int32_t position)
{
    // The box reports a sorted position, which has to become a UI index first; a position outside
    // the list is ignored.
    const int32_t uiIndex = m_list.ListIndexAt(position);
    if (uiIndex >= 0)
    {
        SelectUIIndex(uiIndex);
    }
}
