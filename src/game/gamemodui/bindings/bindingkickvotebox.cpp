/*
 * Shows three boxes about kicking a station, one request at a time, and sends the player's answers
 * to a KickVoteSession. KickVoteNotices routes each notice: one without an asker goes to the
 * initiate prompt, one with an asker to the vote box. The prompt and the vote box each keep a
 * queue; answering, timing out or losing the station moves to the next entry, and an empty queue
 * clears the current station and hides the box. A queued vote withdraws prompts and confirmation
 * about the same accused. The confirmation tells the prompt when it closes, so that waiting
 * stations resume.
 */
#include "game/gamemodui/bindings/bindingkickvotebox.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/time.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/kickvotesession.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"

namespace
{
constexpr const char* kClickSound = "ui/fe/x_x_ui_button_click";
constexpr size_t kTextCapacity = 256;

// Texts of the boxes (localised string ids).
constexpr uint32_t kQuestionText = 9098966;   // the initiate prompt's question
constexpr uint32_t kInitiateTitle = 9098969;  // (station name)
constexpr uint32_t kContinueText = 9098972;   // the confirmation's question
constexpr uint32_t kNameColumn = 9098976;
constexpr uint32_t kPingColumn = 9098977;
constexpr uint32_t kLagTimeColumn = 9098978;
constexpr uint32_t kVoteTitle = 9098979;       // (accused name, initiator name)
constexpr uint32_t kKickButtonText = 9110316;  // (name)
constexpr uint32_t kComplaintsColumn = 9110915;
constexpr uint32_t kCountdownText = 9110918;  // (name, seconds left)

// Pings below these bounds (milliseconds) show as fast and medium; the rest as slow.
constexpr uint16_t kFastPing = 50;
constexpr uint16_t kMediumPing = 100;

Dictionary::Key Key(const std::string& path)
{
    return Dictionary::Instance().GetKey(path.c_str());
}

// A failed conversion may leave part of a number in the buffer, so the first unit is reset and the
// caller gets an empty string.
std::u16string LocalNumber(int64_t value)
{
    char16_t buffer[32] = {};
    if (!Localizer::ConvertNumber2Localized(value, buffer, std::size(buffer)))
    {
        buffer[0] = 0;
    }
    return buffer;
}

// The arguments go to the localised text in the order given, so they must match the order noted at
// the string id. The capacity counts char16_t units, not bytes; the buffer starts zeroed, so one
// left untouched reads as an empty string.
template <typename... Args>
std::u16string Format(uint32_t id, const Args&... args)
{
    char16_t buffer[kTextCapacity] = {};
    Localizer::FormatText(buffer, kTextCapacity, id, args...);  // a cut text is still shown
    return buffer;
}

// A null text is skipped, here and in the two helpers below, so a movie that lacks one of the
// texts still works with the rest.
void SetText(SFText* text, const std::u16string& value)
{
    if (text != nullptr)
    {
        text->SetText(value.c_str());
    }
}

void SetText(SFText* text, uint32_t id)
{
    if (text != nullptr)
    {
        text->SetText(Localizer::GetString(id).c_str());
    }
}

void SetShown(SFText* text, bool shown)
{
    if (text != nullptr)
    {
        text->SetVisible(shown);
    }
}

// Drops every entry that `names` matches.
template <typename Entry, typename Match>
void EraseAll(std::deque<Entry>& queue, Match names)
{
    // remove_if moves the kept entries to the front in their old order and erase cuts off the
    // tail, so the remaining requests are still shown in order of arrival.
    queue.erase(std::remove_if(queue.begin(), queue.end(), names), queue.end());
}

// Gives null for a null host, for an empty field and for a binding of another type, so callers
// need just one test before they use the result.
template <class Kind>
Kind* FindBinding(BindingHost* host, BindingHostField field)
{
    return host != nullptr ? dynamic_cast<Kind*>(host->GetFieldBinding(field)) : nullptr;
}
}  // namespace

// The notices

void KickVoteNotices::OnKickVote(BindingHost* host, uint64_t station, uint64_t asker)
{
    // No asker means that no vote is running yet: the local player is asked whether to start one.
    // Otherwise someone has started it and the player votes.
    if (asker == 0)
    {
        if (auto* prompt = FindBinding<BindingInitiateKickVoteBox>(
                host, BindingHostField::InitiateKickVoteBox))
        {
            prompt->QueueStation(station);
        }
        return;
    }
    if (auto* votes = FindBinding<BindingKickVoteBox>(host, BindingHostField::KickVoteBox))
    {
        votes->QueueVote(station, asker);
    }
}

void KickVoteNotices::OnStationLeft(BindingHost* host, uint64_t station)
{
    // The prompt goes first. If it was showing this station it has moved on by the time the
    // confirmation closes, and OnConfirmationClosed then leaves a newly shown station alone
    // instead of skipping it.
    if (auto* prompt =
            FindBinding<BindingInitiateKickVoteBox>(host, BindingHostField::InitiateKickVoteBox))
    {
        prompt->RemoveStation(station);
    }
    if (auto* confirm = FindBinding<BindingInitiateKickVoteConfirmBox>(
            host, BindingHostField::InitiateKickVoteConfirmBox);
        confirm != nullptr && confirm->GetStation() == station)
    {
        confirm->Close();
    }
    if (auto* votes = FindBinding<BindingKickVoteBox>(host, BindingHostField::KickVoteBox))
    {
        votes->CancelVotesFor(station);
    }
}

// The shared part

KickVoteBinding::KickVoteBinding(BindingHost* host, int32_t panelSlot, KickVoteSession* session)
    : Binding(host), m_session(session)
{
    SetPanelSlot(panelSlot);
}

bool KickVoteBinding::IsActive(const BindingUpdateContext& /*context*/)
{
    return IsBoxVisible(GetPanelSlot());
}

// A session handed to the constructor takes precedence over the global instance. The result can be
// null, so callers test it or rely on an earlier lookup that succeeded.
KickVoteSession* KickVoteBinding::Session() const
{
    return m_session != nullptr ? m_session : KickVoteSession::Instance();
}

// Null when there is no movie manager, when the slot has no movie id or when the movie isn't
// found. The box counts as hidden in all three cases.
SFMovie* KickVoteBinding::FindBox(int32_t panelSlot)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(panelSlot);
    return movies != nullptr && id != PanelMovieIDs::kNoMovie ? movies->FindMovie(id) : nullptr;
}

bool KickVoteBinding::IsBoxVisible(int32_t panelSlot)
{
    const SFMovie* box = FindBox(panelSlot);
    return box != nullptr && box->IsVisible();
}

// Binds even when the box is already visible, since callers write into its widgets straight
// afterwards. Without a movie it does nothing, and the widget helpers skip null pointers.
void KickVoteBinding::ShowBox()
{
    SFMovie* box = FindBox(GetPanelSlot());
    if (box == nullptr)
    {
        return;
    }
    if (!box->IsVisible())
    {
        box->SetVisible(true);
    }
    BindingHost::ForceBind(*this);
}

void KickVoteBinding::HideBox()
{
    if (SFMovie* box = FindBox(GetPanelSlot()); box != nullptr && box->IsVisible())
    {
        box->SetVisible(false);
    }
}

// Unsigned subtraction stays right when the millisecond clock wraps: a start of 0xFFFFFFF0 and a
// present time of 0x10 give 32.
uint32_t KickVoteBinding::Elapsed(uint32_t start)
{
    return Plat::Time::GetTimeMilliseconds() - start;
}

// Rounds down, so 2999 ms left shows 2 and the whole last second shows 0. The test before the
// subtraction keeps a late call from wrapping to a huge number.
uint32_t KickVoteBinding::SecondsLeft(uint32_t start)
{
    const uint32_t elapsed = Elapsed(start);
    return elapsed < kAnswerMilliseconds ? (kAnswerMilliseconds - elapsed) / 1000 : 0;
}

// Both outputs are optional and are written only on success; on false they keep what the caller
// put there. A missing session makes every station unknown.
bool KickVoteBinding::IsStationKnown(uint64_t station, std::u16string* name, uint16_t* ping) const
{
    KickVoteSession* session = Session();
    KickVoteStationInfo info;
    if (station == kNoStation || session == nullptr || !session->GetStationInfo(station, info))
    {
        return false;
    }
    if (name != nullptr)
    {
        *name = info.name;
    }
    if (ping != nullptr)
    {
        *ping = info.pingMilliseconds;
    }
    return true;
}

// The initiate prompt

BindingInitiateKickVoteBox::BindingInitiateKickVoteBox(BindingHost* host, KickVoteSession* session)
    : KickVoteBinding(host, kPanelSlot, session)
{
}

// Fixed texts are set once here; the title and timer change per station and are left to
// ShowInternal and UpdateTimer. Missing widgets don't fail the bind.
bool BindingInitiateKickVoteBox::Bind()
{
    FindText(Key("/title_txt"), m_title);
    if (FindText(Key("/question_txt"), m_question))
    {
        SetText(m_question, kQuestionText);
    }
    FindText(Key("/timer_txt"), m_timer);
    if (FindButton(Key("/kick_btn"), m_kick))
    {
        m_kick->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingInitiateKickVoteBox::OnKick));
    }
    if (FindButton(Key("/dont_kick_btn"), m_dontKick))
    {
        m_dontKick->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingInitiateKickVoteBox::OnDontKick));
    }
    return true;
}

void BindingInitiateKickVoteBox::Unbind()
{
    ReleaseWidget(m_title);
    ReleaseWidget(m_question);
    ReleaseWidget(m_timer);
    ReleaseWidget(m_kick);
    ReleaseWidget(m_dontKick);
    Binding::Unbind();
}

// The same station may be queued more than once. While the prompt or the confirmation is visible
// the station just waits: Answer, RemoveStation or OnConfirmationClosed will fetch it later.
void BindingInitiateKickVoteBox::QueueStation(uint64_t station)
{
    m_queue.push_back(station);
    if (IsBoxVisible(kPanelSlot) || IsBoxVisible(BindingInitiateKickVoteConfirmBox::kPanelSlot))
    {
        return;
    }
    ShowNextStation();
}

void BindingInitiateKickVoteBox::ShowNextStation()
{
    while (!m_queue.empty())
    {
        // Shown and bound before ShowInternal, which writes the title and timer into the bound
        // widgets. Stations that are no longer known are dropped, and the loop goes on until one
        // can be shown or the queue is empty.
        ShowBox();
        const uint64_t station = m_queue.front();
        m_queue.pop_front();
        if (ShowInternal(station))
        {
            return;
        }
    }
    m_current = kNoStation;
    HideBox();
}

bool BindingInitiateKickVoteBox::ShowInternal(uint64_t station)
{
    // Set before the lookup, so a failure leaves an unknown station here for a moment;
    // ShowNextStation then replaces it with the next one or clears it.
    m_current = station;
    std::u16string name;
    if (!IsStationKnown(station, &name))
    {
        dbTracef("BindingInitiateKickVoteBox::ShowInternal could not find station %d",
                 static_cast<int>(station));
        return false;
    }
    SetText(m_title, Format(kInitiateTitle, name));
    m_start = Plat::Time::GetTimeMilliseconds();
    UpdateTimer();
    return true;
}

void BindingInitiateKickVoteBox::UpdateTimer()
{
    SetText(m_timer, LocalNumber(SecondsLeft(m_start)));
}

void BindingInitiateKickVoteBox::Update(const BindingUpdateContext& /*context*/)
{
    // While the confirmation is visible the timer text stands still, but m_start isn't moved: the
    // time spent there still counts against the answer.
    if (m_current == kNoStation || IsBoxVisible(BindingInitiateKickVoteConfirmBox::kPanelSlot))
    {
        return;
    }
    if (Elapsed(m_start) < kAnswerMilliseconds)
    {
        UpdateTimer();
        return;
    }
    // Letting the time run out counts as declining, and is sent to the session just like a press
    // on the other button.
    Answer(false);
}

// The vote must be sent before ShowNextStation, which overwrites m_current. Without a session the
// answer is lost, but the prompt still moves on.
void BindingInitiateKickVoteBox::Answer(bool kick)
{
    if (m_current == kNoStation)
    {
        return;
    }
    if (KickVoteSession* session = Session())
    {
        session->VoteToKickPlayer(m_current, kick, kick);
    }
    ShowNextStation();
}

void BindingInitiateKickVoteBox::OnKick(SFWidget* widget, const char* argument)
{
    if (IsMovieEvent(widget, argument))
    {
        PlayHUDSound(kClickSound);
        Answer(true);
    }
}

void BindingInitiateKickVoteBox::OnDontKick(SFWidget* widget, const char* argument)
{
    if (IsMovieEvent(widget, argument))
    {
        PlayHUDSound(kClickSound);
        Answer(false);
    }
}

void BindingInitiateKickVoteBox::RemoveStation(uint64_t station)
{
    // Every waiting prompt about the station goes, not only the first.
    EraseAll(m_queue, [station](uint64_t queued) { return queued == station; });
    // Comes after the queue is purged; otherwise ShowNextStation could pick a second entry of the
    // very station being removed.
    if (m_current == station)
    {
        ShowNextStation();
    }
}

// With no current station, entries queued while the confirmation was up are waiting and get their
// turn now. With the same station, its prompt is settled. A different current station stays on
// screen with its timer running.
void BindingInitiateKickVoteBox::OnConfirmationClosed(uint64_t station)
{
    if (m_current == kNoStation || m_current == station)
    {
        ShowNextStation();
    }
}

// The confirmation

BindingInitiateKickVoteConfirmBox::BindingInitiateKickVoteConfirmBox(BindingHost* host,
                                                                     KickVoteSession* session)
    : KickVoteBinding(host, kPanelSlot, session)
{
}

bool BindingInitiateKickVoteConfirmBox::Bind()
{
    FindText(Key("/title_txt"), m_title);
    FindText(Key("/warning_txt"), m_warning);
    if (FindText(Key("/continue_txt"), m_continue))
    {
        SetText(m_continue, kContinueText);
    }
    if (FindButton(Key("/yes_btn"), m_yes))
    {
        m_yes->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingInitiateKickVoteConfirmBox::OnYes));
    }
    if (FindButton(Key("/no_btn"), m_no))
    {
        m_no->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingInitiateKickVoteConfirmBox::OnNo));
    }
    return true;
}

void BindingInitiateKickVoteConfirmBox::Unbind()
{
    ReleaseWidget(m_title);
    ReleaseWidget(m_warning);
    ReleaseWidget(m_continue);
    ReleaseWidget(m_yes);
    ReleaseWidget(m_no);
    Binding::Unbind();
}

void BindingInitiateKickVoteConfirmBox::Open(uint64_t station)
{
    m_station = station;
    ShowBox();
}

// The station is copied, then cleared, and the box is hidden before the prompt hears of it.
// Cleared, later presses on yes or no are ignored; hidden, the box no longer holds up the prompt's
// Update.
void BindingInitiateKickVoteConfirmBox::Close()
{
    const uint64_t station = m_station;
    m_station = kNoStation;
    HideBox();
    if (auto* prompt = FindBinding<BindingInitiateKickVoteBox>(
            GetHost(), BindingHostField::InitiateKickVoteBox))
    {
        prompt->OnConfirmationClosed(station);
    }
}

void BindingInitiateKickVoteConfirmBox::OnYes(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument) || m_station == kNoStation)
    {
        return;
    }
    PlayHUDSound(kClickSound);
    if (KickVoteSession* session = Session())
    {
        // Must precede Close, which clears m_station. OnNo keeps the same order.
        session->VoteToKickPlayer(m_station, true, true);
    }
    Close();
}

void BindingInitiateKickVoteConfirmBox::OnNo(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument) || m_station == kNoStation)
    {
        return;
    }
    PlayHUDSound(kClickSound);
    if (KickVoteSession* session = Session())
    {
        session->VoteToKickPlayer(m_station, false, false);
    }
    Close();
}

// The vote box

BindingKickVoteBox::BindingKickVoteBox(BindingHost* host, KickVoteSession* session)
    : KickVoteBinding(host, kPanelSlot, session)
{
}

bool BindingKickVoteBox::Bind()
{
    FindText(Key("/title_txt"), m_title);
    for (size_t row = 0; row < m_rows.size(); ++row)
    {
        KickVoteRow& widgets = m_rows[row];
        const std::string n = std::to_string(row + 1);
        // Each entry holds the address of the row's widget pointer, so the loop below fills the
        // row itself. Widget names count from 1: row 0 looks up "/name1_title_txt",
        // "/ping1_title_txt" and so on.
        const struct
        {
            const char* column;
            SFText** text;
            uint32_t title;
        } titles[] = {
            {"/name", &widgets.nameTitle, kNameColumn},
            {"/ping", &widgets.pingTitle, kPingColumn},
            {"/lagtime", &widgets.lagTimeTitle, kLagTimeColumn},
            {"/complaints", &widgets.complaintsTitle, kComplaintsColumn},
        };
        for (const auto& title : titles)
        {
            if (FindText(Key(title.column + n + "_title_txt"), *title.text))
            {
                SetText(*title.text, title.title);
            }
        }
        FindText(Key("/name" + n + "_txt"), widgets.name);
        FindText(Key("/ping" + n + "_mc/slow_txt"), widgets.slowPing);
        FindText(Key("/ping" + n + "_mc/medium_txt"), widgets.mediumPing);
        FindText(Key("/ping" + n + "_mc/fast_txt"), widgets.fastPing);
        FindText(Key("/lagtime" + n + "_txt"), widgets.lagTime);
        FindText(Key("/complaints" + n + "_txt"), widgets.complaints);
        const std::string button = "/player" + n + "_btn";
        if (FindButton(Key(button), widgets.button))
        {
            widgets.button->SetPressDelegate(
                SFWidget::Press_Release,
                fastdelegate::MakeDelegate(this, &BindingKickVoteBox::OnPlayerButton));
        }
        // The text is a child of the button and repeats its name: for row 0 the path is
        // "/player1_btn/player1_btn_txt".
        FindText(Key(button + button + "_txt"), widgets.buttonText);
    }
    // Binding disarms the timeout, so ShowInternal has to arm it after ShowBox has bound the box,
    // not before.
    m_armed = false;
    return true;
}

void BindingKickVoteBox::Unbind()
{
    ReleaseWidget(m_title);
    for (KickVoteRow& row : m_rows)
    {
        // The list holds addresses of the row's members so that ReleaseWidget works on the members
        // and not on copies.
        for (SFText** text : {&row.nameTitle, &row.pingTitle, &row.lagTimeTitle,
                              &row.complaintsTitle, &row.name, &row.slowPing, &row.mediumPing,
                              &row.fastPing, &row.lagTime, &row.complaints, &row.buttonText})
        {
            ReleaseWidget(*text);
        }
        ReleaseWidget(row.button);
    }
    Binding::Unbind();
}

// Once a vote against the accused runs, asking the player to start one is pointless, so those
// prompts and the confirmation go first. The vote is shown at once only if the box is hidden;
// otherwise it would replace the one on screen.
void BindingKickVoteBox::QueueVote(uint64_t accused, uint64_t initiator)
{
    BindingHost* host = GetHost();
    if (auto* prompt =
            FindBinding<BindingInitiateKickVoteBox>(host, BindingHostField::InitiateKickVoteBox))
    {
        prompt->RemoveStation(accused);
    }
    if (auto* confirm = FindBinding<BindingInitiateKickVoteConfirmBox>(
            host, BindingHostField::InitiateKickVoteConfirmBox);
        confirm != nullptr && confirm->GetStation() == accused)
    {
        confirm->Close();
    }
    m_queue.push_back({accused, initiator});
    if (!IsBoxVisible(kPanelSlot))
    {
        ShowNextVote();
    }
}

void BindingKickVoteBox::ShowNextVote()
{
    while (!m_queue.empty())
    {
        // Same order as in the prompt: show and bind, then fill. A vote whose accused or initiator
        // is unknown is dropped and the next one tried.
        ShowBox();
        const KickVoteRequest request = m_queue.front();
        m_queue.pop_front();
        if (ShowInternal(request))
        {
            return;
        }
    }
    m_accused = kNoStation;
    m_initiator = kNoStation;
    m_armed = false;
    HideBox();
}

bool BindingKickVoteBox::ShowInternal(const KickVoteRequest& request)
{
    const bool accusedKnown = IsStationKnown(request.accused);
    const bool initiatorKnown = IsStationKnown(request.initiator);
    if (!accusedKnown || !initiatorKnown)
    {
        dbTracef(
            "BindingKickVoteBox::ShowInternal() -- vote is invalid! playerStationID[%I64d] : "
            "isValid[%d], senderStationID[%I64d] : isValid[%d] ",
            static_cast<int64_t>(request.accused), accusedKnown ? 1 : 0,
            static_cast<int64_t>(request.initiator), initiatorKnown ? 1 : 0);
        return false;
    }
    m_accused = request.accused;
    m_initiator = request.initiator;
    const KickVoteSession* session = Session();
    // No null test is needed: IsStationKnown fails without a session, so two known stations mean
    // there is one.
    m_accusedName = session->GetStationPlayerName(m_accused);
    m_initiatorName = session->GetStationPlayerName(m_initiator);
    SetText(m_title, Format(kVoteTitle, m_accusedName, m_initiatorName));
    m_start = Plat::Time::GetTimeMilliseconds();
    m_armed = true;
    FillRow(kRowInitiator, m_initiator, m_initiatorName);
    FillRow(kRowAccused, m_accused, m_accusedName);
    return true;
}

void BindingKickVoteBox::FillRow(size_t row, uint64_t station, const std::u16string& name)
{
    KickVoteRow& widgets = m_rows[row];
    const KickVoteSession* session = Session();
    const int32_t lag = session != nullptr ? session->GetStationLagTime(station) : 0;
    const int32_t complaints = session != nullptr ? session->GetStationComplaints(station) : 0;
    SetText(widgets.name, name);
    SetText(widgets.lagTime, LocalNumber(lag));
    SetText(widgets.complaints, LocalNumber(complaints));
    // The score decides which row the timeout votes against. A lag time of 12 with 3 complaints
    // gives 15. It is taken once, when the vote is shown, so the leading row doesn't change during
    // the countdown.
    m_scores[row] = lag + complaints;
    SetText(widgets.buttonText, Format(kKickButtonText, name));
    uint16_t ping = 0;
    if (IsStationKnown(station, nullptr, &ping))
    {
        SetPing(row, ping);
    }
}

// All three texts are hidden first because the row may still show the band of an earlier vote. A
// ping of 0 shows none; 49 is fast, 50 and 99 are medium, 100 is slow.
void BindingKickVoteBox::SetPing(size_t row, uint16_t ping)
{
    KickVoteRow& widgets = m_rows[row];
    SetShown(widgets.slowPing, false);
    SetShown(widgets.mediumPing, false);
    SetShown(widgets.fastPing, false);
    if (ping == 0)
    {
        return;
    }
    SFText* shown = ping < kFastPing     ? widgets.fastPing
                    : ping < kMediumPing ? widgets.mediumPing
                                         : widgets.slowPing;
    SetText(shown, LocalNumber(ping));
    SetShown(shown, true);
}

void BindingKickVoteBox::Update(const BindingUpdateContext& /*context*/)
{
    if (m_accused == kNoStation)
    {
        return;
    }
    // The higher score leads and a tie goes to the accused: 15 against 15 picks the accused, 16
    // for the initiator picks the initiator. Only the leading row's button carries the countdown.
    const size_t leading =
        m_scores[kRowAccused] < m_scores[kRowInitiator] ? kRowInitiator : kRowAccused;
    // Refers to a member that VoteFor can overwrite by showing the next vote, so it must not be
    // read after that call.
    const std::u16string& name = leading == kRowInitiator ? m_initiatorName : m_accusedName;
    const uint32_t elapsed = Elapsed(m_start);
    if (elapsed < kAnswerMilliseconds)
    {
        SetText(m_rows[leading].buttonText,
                Format(kCountdownText, name, LocalNumber(SecondsLeft(m_start))));
    }
    // m_armed limits the automatic vote to one per request; showing the next vote arms it again.
    if (m_armed && elapsed >= kAnswerMilliseconds)
    {
        VoteFor(leading);
    }
}

// Serves both the button press and the timeout, and either player can be voted against. The
// session is told first, since ShowNextVote replaces both stations.
void BindingKickVoteBox::VoteFor(size_t row)
{
    const uint64_t station = row == kRowInitiator ? m_initiator : m_accused;
    if (station == kNoStation)
    {
        return;
    }
    if (KickVoteSession* session = Session())
    {
        session->VoteToKickPlayer(station, true, false);
    }
    m_armed = false;
    ShowNextVote();
}

void BindingKickVoteBox::OnPlayerButton(SFWidget* widget, const char* argument)
{
    // A null widget is turned away because it would compare equal to a button that was never
    // found. Any widget other than the initiator's button counts as the accused's.
    if (widget == nullptr || !IsMovieEvent(widget, argument))
    {
        return;
    }
    PlayHUDSound(kClickSound);
    VoteFor(widget == m_rows[kRowInitiator].button ? kRowInitiator : kRowAccused);
}

void BindingKickVoteBox::CancelVotesFor(uint64_t station)
{
    // Every waiting vote that names the station goes, not only the first.
    EraseAll(m_queue, [station](const KickVoteRequest& request)
             { return request.accused == station || request.initiator == station; });
    // The vote on screen falls if either side has left, not just the accused. The queue is already
    // purged, so the next vote shown can't name this station.
    if (m_accused == station || m_initiator == station)
    {
        m_armed = false;
        ShowNextVote();
    }
}
