#pragma once

// The army drop-down of the hero selection: the chapters (team colour schemes) of one race,
// one chosen chapter remembered per (key, race) — the key being the lobby slot — and a result
// delegate told the chapter chosen. The chapters and their numbering are the team-colour
// manager's, listed and converted by the chapter selector. Main thread.

#include <cstdint>
#include <map>

#include "engine/base/fastdelegate.h"
#include "game/game/src/frontend/scaleformfrontend/forms/chapterselector.h"
#include "game/gamemod/mod/teamcolourchapter.h"

class SFMovie;

class ArmyChapterPicker
{
public:
    // Told the chapter chosen; its answer is ChooseByIndex's.
    using ResultDelegate = fastdelegate::FastDelegate<int32_t(const Chapter& chapter)>;

    // The drop-down at the movie's clip path (none without a movie), the chapters read from
    // `source` (empty: the team-colour manager's).
    ArmyChapterPicker(SFMovie* movie, const char* clipPath,
                      ChapterSelector::ChapterSource source = {});
    ~ArmyChapterPicker();
    ArmyChapterPicker(const ArmyChapterPicker&) = delete;
    ArmyChapterPicker& operator=(const ArmyChapterPicker&) = delete;

    void SetResultDelegate(ResultDelegate result) { m_result = result; }
    void SetRace(uint8_t race);
    uint8_t GetRace() const { return m_race; }
    // The key (the lobby slot) the chosen chapters are remembered under.
    void SetKey(int32_t key);
    int32_t GetKey() const { return m_key; }

    // Reads the race's chapters again and refills the drop-down.
    void Rebuild();
    // Selects the entry remembered for (key, race); for a new pair the owner's chapter of the
    // race when it is in the list, else the first entry; and tells the result delegate.
    void SelectKeyEntry();
    // The chapter index (the team-colour manager's) the owner last used for the race (0 while
    // none is set); -1 forgets it.
    void SetOwnerChapter(uint8_t race, int32_t chapterIndex);
    int32_t GetOwnerChapter(uint8_t race) const;

    // The chapter index (the team-colour manager's) of the selected entry.
    int32_t GetSelectedChapterIndex() const;
    // Chooses the entry of the list index: its chapter index remembered under (key, race), the
    // delegate told the chapter. The delegate's answer; -1 without a delegate.
    int32_t ChooseByIndex(int32_t listIndex);
    // The chapter of the selected entry; false (out unchanged) when the list has none.
    bool CopySelectedChapter(Chapter& out) const;
    // The chapter index remembered under (key, race); -1 when none is.
    int32_t GetRememberedIndex(int32_t key, uint8_t race) const;
    const ChapterSelector& GetSelector() const { return m_selector; }

private:
    void OnSelected(const Chapter& chapter);

    ChapterSelector m_selector;  // the drop-down, its list and the remembered chapters
    uint8_t m_race = 255;
    int32_t m_key = 0;
    ResultDelegate m_result;
    int32_t m_lastResult = -1;
    std::map<uint8_t, int32_t> m_ownerChapters;
};
