#pragma once

// The saved-replay tab of the game history ("gamehistory_replays"): the replays of the user's
// playback folder, newest first, with the map, picture and players of the selected one;
// plays, deletes and shows the players of a replay. Main thread; presentation only (playing a
// replay is the application's request, deleting one removes its file).
//
// The replay names come from a folder listing, so only plain file names directly inside the
// playback folder are listed (no separators, "..", aliases or control characters), and only
// listed files are played or deleted; the recorder's own "playback:temp.rec" never is. A file
// whose header cannot be read is left out by the replay reader.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryhelpers.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/gameobj/replay/replaylist.h"

class LocString;

class GameHistorySavedReplayPanel : public BaseForm
{
public:
    static constexpr const char* kFormId = "gamehistory_replays";
    static constexpr int32_t kTeamCount = 6;
    static constexpr int32_t kNoSelection = -1;

    // Replay type texts: a free-for-all map, else by the map's player count.
    static constexpr uint32_t kTypeFreeForAll = 555101;
    static constexpr uint32_t kTypeTwoPlayers = 559052;
    static constexpr uint32_t kTypeFourPlayers = 559053;
    static constexpr uint32_t kTypeSixPlayers = 559054;
    static constexpr uint32_t kTypeEightPlayers = 559055;
    // The delete question, and the message when a replay cannot be played or deleted.
    static constexpr uint32_t kDeleteTitle = 704040;
    static constexpr uint32_t kDeleteText = 9109779;
    static constexpr uint32_t kFailureTitle = 559097;
    static constexpr uint32_t kFailureText = 559098;

    // One player of the selected replay as the team lists hold it.
    struct SlotRecord
    {
        int32_t number = 0;
        uint64_t userId = 0;  // 0 for a computer player
        std::u16string name;
        uint8_t raceId = 255;
    };
    using TeamList = std::vector<SlotRecord>;

    explicit GameHistorySavedReplayPanel(SFMovie* movie);
    ~GameHistorySavedReplayPanel() override;

    // Binds the five events, fills the replay list and closes the chat lobby of the chat
    // channels panel (unless "nochatlobby" is given or that panel does not exist).
    void Initialize(const ChildRequest& request) override;

    // ---- Events of the screen movie
    // "OnEntryClick" (index text "%d"): selects the replay and shows its map and players.
    void OnEntryClick(const char* text);
    // "OnEntryDoubleClick": selects as OnEntryClick reads it, then plays the replay.
    void OnEntryDoubleClick(const char* text);
    // "OnClickLoadReplay": plays the selected replay.
    void OnClickLoadReplay(const char* text);
    // "OnClickDeleteReplay": asks whether to delete the selected replay.
    void OnClickDeleteReplay(const char* text);

    // "OnClickPlayerName" (index into the shown players, read as "%i"): the user popup of the
    // first player of the replay with that user id, while online services are available; a
    // computer player (no user id) has none.
    void OnClickPlayerName(const char* text);
    // The delete question's reply: anything but button 2 deletes.
    void OnDeleteAnswer(int32_t boxId, int32_t answer);

    // ---- Operations
    // Rebuilds the list from the playback folder and sends it in one "Receive_PopulateReplayList".
    void Receive_PopulateReplayList();
    // Plays the replay at `index` (the play action and the double-click): nothing outside the
    // list, so nothing without a selection; a replay that checks out plays front-end sound 14
    // and asks the application to play it; otherwise the failure message. True when the
    // application was asked.
    bool PlayReplay(int32_t index);
    // Removes the file of the replay at `index` (the confirmed delete question passes the
    // selection): nothing without a selection or outside the list. On success the list is
    // rebuilt and the selection cleared; otherwise the failure message shows and both stay.
    // False when nothing was removed.
    bool DeleteReplay(int32_t index);

    // The saved replays of the playback folder (BuildReplayList: plain names only, without the
    // recorder's temporary replay, readable headers only), sorted by NewerFirst, files of equal
    // times in the listing's order.
    static void ListSavedReplays(std::vector<ReplayListEntry>& out);
    // The list's order: true when b's file was last written before a's, so the newest file
    // comes first. A file whose time cannot be read (gone, or a path longer than 259
    // characters) counts as the oldest.
    static bool NewerFirst(const ReplayListEntry& a, const ReplayListEntry& b);
    // The third text of a list row: 555101 on a free-for-all map, else by the map's player
    // count (2, 4, 6 and 8 players: 559052 to 559055); empty for any other count.
    static void GetGameTypeLabel(const ReplayListEntry& replay, LocString& out);

    // ---- State
    const std::vector<ReplayListEntry>& GetReplays() const { return m_replays; }
    int32_t GetSelectedReplay() const { return m_selectedReplay; }
    const std::u16string& GetMapName() const { return m_mapName; }
    const std::array<TeamList, kTeamCount>& GetTeams() const { return m_teams; }
    const std::vector<uint64_t>& GetShownPlayers() const { return m_shownPlayers; }

private:
    bool IsValidIndex(int32_t index) const;
    void SelectEntry(int32_t index);
    void SendMapInfo(const ReplayListEntry& replay);
    void FillTeams(const ReplayListEntry& replay);
    // Sends one player through "Receive_PopulateSlot"; nothing for a race without blueprint.
    void SendSlot(int32_t team, const SlotRecord& slot);
    void ShowFailureMessage();

    FormScreen m_screen{kFormId};
    std::vector<ReplayListEntry> m_replays;
    int32_t m_selectedReplay = kNoSelection;
    std::u16string m_mapName;
    std::u16string m_secondText;  // empty; kept for the movie's use
    std::array<TeamList, kTeamCount> m_teams;
    std::vector<uint64_t> m_shownPlayers;
    GameHistory::PanelMessageBox m_deleteQuestion;
};
