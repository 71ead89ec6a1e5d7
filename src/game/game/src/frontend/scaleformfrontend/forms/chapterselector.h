#pragma once

// The chapter selector: the drop-down of one race's chapters on a screen that lets the player
// pick one (the army painter, the hero selection screens). The team-colour manager numbers a
// race's chapters its own way (the team-colour index): the user's own chapters, then the
// built-in ones. The drop-down lists every user chapter and the built-in chapters the painter
// may show; its entries keep the order they were added in (the UI index) while it shows them
// sorted. The selector remembers a chapter per (slot, race) for as long as it lives and tells
// its owner the chapter chosen. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/forms/chapterlist.h"
#include "game/gamemod/mod/teamcolourchapter.h"

class SFMovie;
namespace ExtendedWidgets
{
class DropDownBox;
}

// One race's chapters in the team-colour manager's numbering.
struct RaceChapters
{
    std::vector<Chapter> user;
    std::vector<Chapter> builtIn;  // listed only when their painter visibility is set
};

// The team-colour index of a UI index; 0, on the content log ("Tried to load up an invalid
// chapter index: %d, race: %d."), for a UI index that names no listed chapter.
int32_t ConvertChapterIndexFromUIToTeamColours(const RaceChapters& chapters, uint8_t raceId,
                                               int32_t uiIndex);
// The UI index of a team-colour index; -1, on the content log, for an index that names no
// listed chapter.
int32_t ConvertChapterIndexFromTeamColoursToUI(const RaceChapters& chapters, uint8_t raceId,
                                               int32_t index);
// Clears the list, adds the user chapters (custom) and the listed built-in ones by name, then
// sorts and shows it.
void FillListFromGameDataTables(ChapterList& list, const RaceChapters& chapters);
// The chapter of a team-colour index; null outside both groups.
const Chapter* ChapterAtTeamColourIndex(const RaceChapters& chapters, int32_t index);

class ChapterSelector
{
public:
    // A race's chapters as they stand now.
    using ChapterSource = std::function<RaceChapters(uint8_t raceId)>;
    using SelectionDelegate = std::function<void(const Chapter&)>;

    // The drop-down box at `path` of the movie (none without a movie).
    ChapterSelector(SFMovie* movie, const char* path, ChapterSource source,
                    SelectionDelegate selected);
    ~ChapterSelector();
    ChapterSelector(const ChapterSelector&) = delete;
    ChapterSelector& operator=(const ChapterSelector&) = delete;

    void SetRaceId(uint8_t raceId) { m_raceId = raceId; }
    uint8_t GetRaceId() const { return m_raceId; }
    int32_t GetSlot() const { return m_slot; }
    // The slot later choices are remembered under, nothing selected.
    void SetSlot(int32_t slot) { m_slot = slot; }

    // Reads the race's chapters again and refills the list.
    void Fill();
    // The remembered chapter of (slot, race) selected; a new pair remembers `newPairIndex`
    // (a team-colour index; one outside the list selects the first entry).
    void SelectSlot(int32_t slot, int32_t newPairIndex = 0);
    // Selects the entry of that UI index in the box, remembers its team-colour index for
    // (slot, race) and reports its chapter.
    void SelectUIIndex(int32_t uiIndex);
    // The entry the drop-down shows first; nothing for an empty list.
    void SelectFirstEntry();

    // The team-colour index of the selected entry; 0 before any selection.
    int32_t GetSelectedIndex() const { return m_selected; }
    // The selected entry is one of the race's user chapters.
    bool IsUserChapterSelected() const;
    // The remembered team-colour index of (slot, race); -1 when none is.
    int32_t GetRememberedIndex(int32_t slot, uint8_t raceId) const;
    const RaceChapters& GetChapters() const { return m_chapters; }
    const ChapterList& GetList() const { return m_list; }

    // Records the chapter remembered for each race of `raceIds` (in that order) as the race's
    // last-used chapter in the team-colour manager, then writes the team colours into the
    // current player profile's settings and saves it. True when a profile was written.
    bool SaveLastUsedChapters(const std::vector<uint8_t>& raceIds) const;

private:
    void OnSelectItem(ExtendedWidgets::DropDownBox* box, int32_t position);

    std::unique_ptr<ExtendedWidgets::DropDownBox> m_box;
    ChapterList m_list;
    ChapterSource m_source;
    SelectionDelegate m_onSelected;
    RaceChapters m_chapters;  // of the race as last filled
    std::map<std::pair<int32_t, uint8_t>, int32_t> m_remembered;
    uint8_t m_raceId = 255;
    int32_t m_slot = 0;
    int32_t m_selected = 0;
};
