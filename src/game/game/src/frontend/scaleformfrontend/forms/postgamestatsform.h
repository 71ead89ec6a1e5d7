#pragma once

// The post-game statistics screen ("mp_postgame"), shown after a multiplayer match over the
// front end's 3D backdrop: one statistics row per player of the match, the local player's
// status, each player's party-up state and the buttons to party up, save the replay, go back
// or continue.
//
// The form works with the party progresser, which settles after the match whether the players
// stay together: on initialisation it clears the progresser's post-game delegates and installs
// its own six (continue choice, an ignored value, a party-up status, a player's decision, a
// join request and a party-up announcement); it clears them again when it goes. The Next
// button starts disabled and follows, every frame, whether every human player of the match has
// reached a post-game decision (progression value 1 or 2). A click on a statistics row opens
// the player's popup (gamer card and statistics in an online match, the friend item for a
// human on another machine while the match is connected). A watched replay cannot be saved
// again. Main thread; presentation only (whatever changes the party goes through the
// progresser).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "shared/network/core/listener.h"

class GameInfo;
class ReplayNamePrompt;
struct GFxValue;

class PostGameStatsForm : public BaseForm, public Net::PartyListener
{
public:
    static constexpr const char* kFormId = "mp_postgame";
    static constexpr const char* kGameSetupScreen = "game_setup_movie";
    static constexpr const char* kMatchMakingScreen = "matchmaking";
    static constexpr const char* kReturnScreen = "main_menu";
    static constexpr const char* kNoChatLobbySwitch = "nochatlobby";
    // What the form calls in its screen movie and the events it binds there.
    static constexpr const char* kMovieCalls[] = {"Receive_PopulateLocalInfo",
                                                  "Receive_PopulatePlayerStats",
                                                  "Receive_SetPlayerStatus",
                                                  "Receive_SetPartyUpStatus",
                                                  "Receive_ShowTab",
                                                  "Receive_SetNextEnabled",
                                                  "Receive_SetSaveReplayEnabled",
                                                  "Receive_UpdateVoice"};
    static constexpr const char* kMovieEvents[] = {"OnClickPlayer", "OnClickPartyUp", "OnClickBack",
                                                   "OnClickNext", "OnClickSaveReplay"};

    // The message about ranked statistics that could not be reported.
    static constexpr uint32_t kUnreportedTitle = 550044;
    static constexpr uint32_t kUnreportedText = 550030;
    // The join question: title, text ("%1% %2% %3%": the request's three values).
    static constexpr uint32_t kJoinTitle = 9105559;
    static constexpr uint32_t kJoinText = 9105264;
    // The party-up announcements in the lobby chat (the record's first value).
    static constexpr uint32_t kPartyUpText = 9105467;
    static constexpr uint32_t kPartyUpAgainText = 9105468;
    // Continuing before every player decided.
    static constexpr uint32_t kUndecidedTitle = 9110549;
    static constexpr uint32_t kUndecidedText = 9110550;
    // Front-end sounds.
    static constexpr int32_t kClickSound = 2;
    static constexpr int32_t kJumpSound = 14;
    // The continue choices the progresser passes on.
    static constexpr int32_t kContinueToSetup = 0;
    static constexpr int32_t kContinueToMatchMaking = 1;
    // The join question's answer that accepts.
    static constexpr int32_t kAcceptAnswer = 1;
    // The progression values that count as a post-game decision.
    static constexpr uint32_t kDecidedStay = 1;
    static constexpr uint32_t kDecidedLeave = 2;

    explicit PostGameStatsForm(SFMovie* movie);
    // Gives the progresser's delegates back and closes the join question.
    ~PostGameStatsForm() override;

    // Shows the screen movie, binds "OnClickPlayer", "OnClickPartyUp", "OnClickBack",
    // "OnClickNext" and "OnClickSaveReplay", takes the progresser (its delegates replaced by
    // the form's), sends the local info, the statistics rows, the local player's status
    // and party-up state, tab 0, the Next state (false) and the voice indicators; a playback
    // disables save-replay; a ranked match whose statistics could not be read first shows the
    // message 550044/550030; the lobby chat is opened unless "nochatlobby" is given.
    void Initialize(const ChildRequest& request) override;
    // Closes the join question, clears the progresser's delegates (while they are the form's)
    // and hides the screen movie.
    void OnUnload() override;
    // The Next-button refresh, then the voice indicators.
    void OnUpdate(float seconds) override;
    bool ShowsBackdrop() const override { return true; }
    bool KeepsSessionView() const override { return true; }

    // ---- The clip's events
    // `text`: the statistics row (the set-up slot), one decimal number. Sound 2 always; the
    // popup only for a number, while online play is available, for a set-up player whose
    // human flag is set.
    void OnClickPlayer(const char* text);
    // The local player stays with the party (progression 1; sound 2).
    void OnClickPartyUp(const char* text);
    // The local player leaves (progression 2), then "main_menu" (sound 1).
    void OnClickBack(const char* text);
    // Acts once, while Next is enabled: on to the game set-up (continue choice 0).
    void OnClickNext(const char* text);
    // Asks for a name and keeps the match's recording under it in "Playback/"
    // (ReplayNamePrompt); nothing for a playback.
    void OnClickSaveReplay(const char* text);
    // Every button refuses while a front-end message box is open.

    // ---- The progresser's delegates, in the order they are installed
    // 1: the continue choice: sound 14, then 0 the game set-up, 1 matchmaking, others nothing.
    void OnContinueChoice(int32_t choice);
    // 2: nothing.
    void OnProgresserNotice(int32_t value);
    // 3: "Receive_SetPartyUpStatus" for the user.
    void OnPartyUpStatus(uint64_t userID, int32_t value);
    // 4: "Receive_SetPlayerStatus" and "Receive_SetPartyUpStatus" for the user.
    void OnPlayerDecided(uint64_t userID);
    // 5: the join question (9105559/9105264 with the three values) for the user.
    void OnPartyJoinRequest(uint64_t userID, const std::array<int32_t, 3>& request);
    // 6: 9105468 (again) or 9105467 with the value into the lobby chat unless "nochatlobby"
    // is given or there is no lobby chat; then "Receive_SetPartyUpStatus" for the user.
    void OnPartyUpAnnounced(uint64_t userID, int32_t value, bool again);
    // The join question's answer: an accepted request (answer 1) makes the asking user one who
    // stays; then no question and no asking user.
    void OnJoinQuestionReply(int32_t boxId, int32_t answer);

    // ---- Next
    // Whether every human player of the match (kinds 0 and 3, by user id) has reached a
    // post-game decision in the progresser.
    bool IsEveryoneDecided() const;
    // Inverts and sends the Next state when the readiness answer differs from it.
    void UpdateNextEnabled();

    // ---- Calls into the clip
    // "Receive_SetPartyUpStatus" (the user's row, his progression value); false without a row.
    bool SendPartyUpStatus(uint64_t userID);
    // "Receive_SetPlayerStatus" (the user's row, his progression value); false without a row.
    bool SendPlayerStatus(uint64_t userID);
    // "Receive_PopulateLocalInfo": the local player's name, race name and result text.
    bool SendLocalInfo();
    // The statistics row (set-up slot) of the user; -1 when he has none.
    int32_t FindRowOfUser(uint64_t userID) const;

    // ---- State
    int32_t GetQuestionBox() const { return m_questionBox; }
    uint64_t GetAskingUser() const { return m_askingUser; }
    bool IsNextEnabled() const { return m_nextEnabled; }
    bool IsNextPressed() const { return m_nextPressed; }
    int32_t GetBackState() const { return m_backState; }

    // A party event may change who has decided: the Next refresh.
    void OnPartyEvent(const Net::PartyEvent& event) override;

    // The match description the form reads; null: the application's.
    void SetMatch(const GameInfo* match) { m_match = match; }
    const GameInfo* GetMatch() const;

private:
    void InstallProgresserDelegates();
    void ClearProgresserDelegates();
    void CloseQuestion();
    // The local user's decision in the progresser, shown.
    void DecideLocally(uint32_t decision);
    // "Receive_UpdateVoice" (row, false, talker state) for each set-up player with a user id
    // whose state changed since it was last sent.
    void RefreshVoice();
    bool Send(const char* function, std::initializer_list<GFxValue> args);

    FormScreen m_screen;
    const GameInfo* m_match = nullptr;
    std::unique_ptr<ReplayNamePrompt> m_replayPrompt;
    std::vector<int32_t> m_voiceStates;

    int32_t m_questionBox = -1;
    uint64_t m_askingUser = 0;
    int32_t m_backState = 0;
    bool m_nextEnabled = false;
    bool m_nextPressed = false;
    bool m_delegatesInstalled = false;
};
