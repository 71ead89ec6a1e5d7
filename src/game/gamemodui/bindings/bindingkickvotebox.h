#pragma once

// The HUD side of a network match's lag kick vote, one binding per box:
// - BindingInitiateKickVoteBox asks the local player, station by station, whether to start a
//   vote against a station that lags for this machine; no answer within 15 seconds is a
//   ballot against kicking.
// - BindingKickVoteBox shows a vote another player started: the initiator (row 0) and the
//   accused (row 1) with their lag seconds, complaints and ping; the local player votes to
//   kick one of the two. After 15 seconds the box votes by itself against the row with the
//   worse score (lag plus complaints; a tie goes against the accused).
// - BindingInitiateKickVoteConfirmBox is a yes/no confirmation of starting a vote.
// Each is active while its box is visible; a binding that shows its box binds itself at once
// so that its widgets exist before it fills them. Requests wait in first-in-first-out queues;
// a request about a station that the match does not have is traced and skipped. Stations are
// the match's 64-bit station ids; timers run on the platform's millisecond clock. Ballots go
// through the kick-vote session (kickvotesession.h). Main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "game/gamemodui/bindings/binding.h"

class BindingHost;
class KickVoteSession;
class SFButton;
class SFMovie;
class SFText;
class SFWidget;

// The in-game UI's kick-vote notices, handed to the bindings of `host` (null: none).
namespace KickVoteNotices
{
// `asker` 0: this machine's lag rule found `station` lagging (the initiate prompt); otherwise
// `asker` started a vote against `station` (the vote box).
void OnKickVote(BindingHost* host, uint64_t station, uint64_t asker);
// A player or a station left the match: its prompts, confirmation and votes end.
void OnStationLeft(BindingHost* host, uint64_t station);
}  // namespace KickVoteNotices

// The shared part of the three: the session, the box shown on demand and the clock.
class KickVoteBinding : public Binding
{
public:
    static constexpr uint64_t kNoStation = ~uint64_t{0};
    static constexpr uint32_t kAnswerMilliseconds = 15000;

    // Binding: active while the box is visible; no input consumed.
    bool IsActive(const BindingUpdateContext& context) override;

protected:
    // `session` null: the installed session, looked up at each use.
    KickVoteBinding(BindingHost* host, int32_t panelSlot, KickVoteSession* session);

    KickVoteSession* Session() const;
    // The box of a panel slot; null while it does not exist.
    static SFMovie* FindBox(int32_t panelSlot);
    static bool IsBoxVisible(int32_t panelSlot);
    // Shows this binding's box and binds the binding when it is not bound yet.
    void ShowBox();
    void HideBox();
    // Milliseconds since `start` on the platform clock (the clock's wrap included).
    static uint32_t Elapsed(uint32_t start);
    // Whole seconds left of the answer time; 0 once it ran out.
    static uint32_t SecondsLeft(uint32_t start);
    // The station's name from its member record; empty when the match has no such station.
    bool IsStationKnown(uint64_t station, std::u16string* name = nullptr,
                        uint16_t* ping = nullptr) const;

private:
    KickVoteSession* m_session;
};

class BindingInitiateKickVoteBox : public KickVoteBinding
{
public:
    static constexpr int32_t kPanelSlot = 56;

    explicit BindingInitiateKickVoteBox(BindingHost* host, KickVoteSession* session = nullptr);

    // The station lags for this machine: it waits for its prompt.
    void QueueStation(uint64_t station);
    // The station's prompt ends without a ballot and it leaves the queue.
    void RemoveStation(uint64_t station);
    // The next waiting station's prompt; the box hides when none is left.
    void ShowNextStation();
    // The confirmation about `station` closed: a prompt about that station is answered and
    // moves on, and a prompt held back while the confirmation was shown opens.
    void OnConfirmationClosed(uint64_t station);

    // Binding
    bool Bind() override;
    void Unbind() override;
    // The countdown, and the ballot against kicking once the time ran out; held while the
    // confirmation is shown.
    void Update(const BindingUpdateContext& context) override;

    uint64_t GetCurrentStation() const { return m_current; }
    size_t GetQueuedCount() const { return m_queue.size(); }

private:
    bool ShowInternal(uint64_t station);
    void UpdateTimer();
    void Answer(bool kick);
    void OnKick(SFWidget* widget, const char* argument);
    void OnDontKick(SFWidget* widget, const char* argument);

    SFText* m_title = nullptr;
    SFText* m_question = nullptr;
    SFText* m_timer = nullptr;
    SFButton* m_kick = nullptr;
    SFButton* m_dontKick = nullptr;
    uint32_t m_start = 0;
    uint64_t m_current = kNoStation;
    std::deque<uint64_t> m_queue;
};

class BindingInitiateKickVoteConfirmBox : public KickVoteBinding
{
public:
    static constexpr int32_t kPanelSlot = 57;

    explicit BindingInitiateKickVoteConfirmBox(BindingHost* host,
                                               KickVoteSession* session = nullptr);

    // Shows the confirmation of starting a vote against the station.
    void Open(uint64_t station);
    // Hides it without a ballot; the initiate prompt goes on.
    void Close();
    uint64_t GetStation() const { return m_station; }

    // Binding
    bool Bind() override;
    void Unbind() override;

private:
    void OnYes(SFWidget* widget, const char* argument);
    void OnNo(SFWidget* widget, const char* argument);

    SFText* m_title = nullptr;
    SFText* m_warning = nullptr;
    SFText* m_continue = nullptr;
    SFButton* m_yes = nullptr;
    SFButton* m_no = nullptr;
    uint64_t m_station = kNoStation;
};

class BindingKickVoteBox : public KickVoteBinding
{
public:
    static constexpr int32_t kPanelSlot = 58;
    static constexpr size_t kRowInitiator = 0;
    static constexpr size_t kRowAccused = 1;

    explicit BindingKickVoteBox(BindingHost* host, KickVoteSession* session = nullptr);

    // `initiator` started a vote against `accused`: a local prompt or confirmation about the
    // accused ends, and the vote waits for its turn.
    void QueueVote(uint64_t accused, uint64_t initiator);
    // The station left: every vote that names it ends without a ballot.
    void CancelVotesFor(uint64_t station);

    // Binding
    bool Bind() override;
    void Unbind() override;
    // The countdown on the leading row's button, and its ballot once the time ran out.
    void Update(const BindingUpdateContext& context) override;

    uint64_t GetAccused() const { return m_accused; }
    uint64_t GetInitiator() const { return m_initiator; }
    size_t GetQueuedCount() const { return m_queue.size(); }
    bool IsArmed() const { return m_armed; }
    int32_t GetScore(size_t row) const { return m_scores[row]; }

private:
    struct KickVoteRow
    {
        SFText* nameTitle = nullptr;
        SFText* pingTitle = nullptr;
        SFText* lagTimeTitle = nullptr;
        SFText* complaintsTitle = nullptr;
        SFText* name = nullptr;
        SFText* slowPing = nullptr;
        SFText* mediumPing = nullptr;
        SFText* fastPing = nullptr;
        SFText* lagTime = nullptr;
        SFText* complaints = nullptr;
        SFButton* button = nullptr;
        SFText* buttonText = nullptr;
    };
    struct KickVoteRequest
    {
        uint64_t accused = kNoStation;
        uint64_t initiator = kNoStation;
    };

    void ShowNextVote();
    bool ShowInternal(const KickVoteRequest& request);
    void FillRow(size_t row, uint64_t station, const std::u16string& name);
    void SetPing(size_t row, uint16_t ping);
    // The ballot to kick the row's player; the next vote follows.
    void VoteFor(size_t row);
    void OnPlayerButton(SFWidget* widget, const char* argument);

    std::array<KickVoteRow, 2> m_rows{};
    std::array<int32_t, 2> m_scores{};
    std::u16string m_initiatorName;
    std::u16string m_accusedName;
    SFText* m_title = nullptr;
    uint32_t m_start = 0;
    uint64_t m_accused = kNoStation;
    uint64_t m_initiator = kNoStation;
    std::deque<KickVoteRequest> m_queue;
    bool m_armed = false;
};
