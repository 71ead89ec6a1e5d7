/*
 * Shows the match chat and opens its input line on Enter. Received messages run through
 * OnChatMessage, KindOf and AddMessage into the movie; typed lines are read back from the movie by
 * OnlineChatHandler, trimmed, checked for flooding and given to the session. Update refreshes the
 * local member's state and the partner count, on which the choice of input box depends, and starts
 * the fade that the movie reports finished through OnFadingOutDone. The input that is open stands
 * in the input handler stack until it is closed, replaced or the binding goes.
 */
#include "game/gamemodui/bindings/bindingingamechatpanelmp.h"

#include <string>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/util/dictionary.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/bindings/movieevents.h"
#include "game/gamemodui/panels/chatfloodguard.h"
#include "game/gamemodui/panels/ingamechatpanelmp.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"

namespace
{
using Panel = InGameChatPanelMP;

const MovieEvent<BindingInGameChatPanelMP> kEvents[] = {
    {"OnFadingOutDone", &BindingInGameChatPanelMP::OnFadingOutDone},
};

Dictionary::Key Key(const std::string& path)
{
    return Dictionary::Instance().GetKey(path.c_str());
}

Dictionary::Key InputKey(const char* box)
{
    return Key(std::string(box) + Panel::kInputSuffix);
}

// Includes the no-break space and the ideographic space, so a line typed only with those counts as
// empty too.
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
           c == u'\u00A0' || c == u'\u3000';
}

// Cuts blanks at both ends and keeps those inside: "  gg wp " becomes "gg wp", and a text of
// blanks alone becomes empty because first runs up to last.
std::u16string Trim(const std::u16string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
    {
        ++first;
    }
    while (last > first && IsBlank(text[last - 1]))
    {
        --last;
    }
    return text.substr(first, last - first);
}

// The formatted text, or the argument itself when the format is missing.
std::u16string Format(uint32_t id, const std::u16string& argument)
{
    LocString out;
    if (!Localizer::FormatText(out, id, argument))
    {
        return argument;
    }
    return std::u16string(out.GetText());
}

// The panel's view, its reference released with the pointer.
GFxPtr<GFxMovieView> ViewOf(SFMovie* movie)
{
    return GFxPtr<GFxMovieView>(movie != nullptr ? movie->GetMovieView() : nullptr);
}
}  // namespace

BindingInGameChatPanelMP::BindingInGameChatPanelMP(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

BindingInGameChatPanelMP::~BindingInGameChatPanelMP()
{
    // The widget may be gone with its movie; the stack only holds its address.
    SetOpenInput(nullptr);
}

void BindingInGameChatPanelMP::SetSession(std::unique_ptr<InGameChatSession> session)
{
    m_session = std::move(session);
}

bool BindingInGameChatPanelMP::IsActive(const BindingUpdateContext& /*context*/)
{
    // Without a session the panel is inactive, so taking the session away gets it unbound in the
    // host's next pass.
    return m_session != nullptr &&
           Panel::IsChatGame(m_session->GetGameType(), m_session->IsNetworkCampaign());
}

void BindingInGameChatPanelMP::RegisterEvents(bool add)
{
    // The movie is looked up only to add the events or to take back ones added before; a removal
    // with nothing added passes null.
    RegisterMovieEvents(add || m_eventsAdded ? ResolveMovie() : nullptr, this, kEvents, add,
                        m_eventsAdded);
}

bool BindingInGameChatPanelMP::Bind()
{
    FindText(InputKey(Panel::kToAllPath), m_allInput);
    FindText(InputKey(Panel::kToTeamPath), m_teamInput);
    FindText(InputKey(Panel::kToObserversPath), m_observersInput);
    FindWidget(Key(Panel::kToAllPath), m_allBox);
    FindWidget(Key(Panel::kToTeamPath), m_teamBox);
    FindWidget(Key(Panel::kToObserversPath), m_observersBox);
    FindWidget(Key(Panel::kChatPath), m_root);
    if (m_root != nullptr)
    {
        m_root->SetVisible(true);
    }
    for (SFWidget* box : {m_allBox, m_teamBox, m_observersBox})
    {
        // A widget the movie lacks stays null and is skipped throughout, so the panel still binds
        // with part of its clips.
        if (box != nullptr)
        {
            box->SetVisible(false);
        }
    }
    for (SFText* input : {m_allInput, m_teamInput, m_observersInput})
    {
        if (input != nullptr)
        {
            input->SetText(u"", true);
        }
    }
    RegisterEvents(true);
    if (m_root != nullptr)
    {
        m_root->SetFrameLabel("hidden", false);
    }
    // Matches the "hidden" frame set above. The first message moves the state to kShown, and only
    // from there can Update start a fade.
    m_fadeState = kHidden;
    return true;
}

void BindingInGameChatPanelMP::Unbind()
{
    // Has to come before the releases: closing hides the boxes, empties the inputs and takes the
    // open one off the input stack, all through these pointers.
    CloseInput();
    RegisterEvents(false);
    ReleaseWidget(m_allInput);
    ReleaseWidget(m_teamInput);
    ReleaseWidget(m_observersInput);
    ReleaseWidget(m_allBox);
    ReleaseWidget(m_teamBox);
    ReleaseWidget(m_observersBox);
    ReleaseWidget(m_root);
    Binding::Unbind();
}

void BindingInGameChatPanelMP::Update(const BindingUpdateContext& /*context*/)
{
    // Reset each frame, so that a missing session or local member leaves no stale rights behind.
    m_observer = false;
    m_mark = false;
    if (m_session == nullptr)
    {
        return;
    }
    if (m_session->IsNetworkCampaign())
    {
        // Members are not counted in a network campaign; 2 is enough to pass the "more than 1"
        // test in OpenInputByKey.
        m_chatPartners = 2;
    }
    else
    {
        const std::vector<InGameChatSession::Member> members = m_session->GetMembers();
        const InGameChatSession::Member* local = nullptr;
        for (const InGameChatSession::Member& member : members)
        {
            if (member.local)
            {
                local = &member;
                break;
            }
        }
        int32_t partners = 0;
        if (local != nullptr)
        {
            m_observer = local->observer;
            m_mark = local->mark;
            for (const InGameChatSession::Member& member : members)
            {
                // Observers are counted with observers, players with the players of their team,
                // and the local member is included. In a two-against-two game with one observer a
                // player gets 2 and the observer gets 1, so 1 means nobody else to talk to.
                if (m_observer ? member.observer : !member.observer && member.team == local->team)
                {
                    ++partners;
                }
            }
        }
        m_chatPartners = partners;
    }
    // Only kShown qualifies, so the fade is started once and not again in every frame that
    // follows.
    if (m_fadeState == kShown &&
        Plat::Time::GetClock().CalendarSeconds() > m_lastMessageTime + kFadeSeconds)
    {
        if (m_root != nullptr)
        {
            m_root->SetFrameLabel("visible", true);
        }
        m_fadeState = kFading;
    }
}

void BindingInGameChatPanelMP::OnFadingOutDone(const char* /*args*/)
{
    // A message that arrives during the fade puts the state back to kShown; a late report of the
    // old fade is then ignored and the panel stays shown.
    if (m_fadeState == kFading)
    {
        m_fadeState = kHidden;
    }
}

bool BindingInGameChatPanelMP::IsQueueModifierHeld()
{
    return Plat::Input::IsKeyPressed(Plat::Key_Shift);
}

bool BindingInGameChatPanelMP::OnInput(const Plat::InputEvent* event)
{
    // Enter together with Control, or while push-to-talk is held, is left to other handlers.
    if (event == nullptr || event->type != Plat::InputEvent_KeyPress ||
        event->device != Plat::InputDevice_Keyboard || event->key != Plat::Key_Enter ||
        Plat::Input::IsKeyPressed(Plat::Key_Control) || m_session == nullptr ||
        m_session->IsPushToTalkHeld())
    {
        return false;
    }
    return OpenInputByKey(IsQueueModifierHeld());
}

bool BindingInGameChatPanelMP::OpenInputByKey(bool queueModifierHeld)
{
    if (!IsBound() || m_session == nullptr)
    {
        return false;
    }
    // With a box already on screen the key is not consumed and the line being typed is not
    // cleared.
    for (const SFWidget* box : {m_allBox, m_teamBox, m_observersBox})
    {
        if (box != nullptr && box->IsVisible())
        {
            return false;
        }
    }
    const uint32_t gameType = m_session->GetGameType();
    const bool coop = m_session->IsNetworkCampaign();
    // Campaign players and observers may not write to all unless m_mark is set.
    const bool allAllowed = (!coop && !m_observer) || m_mark;
    const bool teamPossible =
        ((gameType & ModSetup::kFreeForAllSoloTypes) == 0 && m_chatPartners > 1) || m_observer ||
        m_mark;
    // Team chat is the default and Shift asks for all. With two players per team, Enter opens the
    // team box and Shift+Enter the all box. In a duel the partner count is 1, so plain Enter opens
    // the all box. An observer without m_mark gets the observers' box even with Shift, since all
    // is not allowed.
    if (teamPossible && (!queueModifierHeld || !allAllowed))
    {
        OpenInput(false);
        return true;
    }
    if (!allAllowed)
    {
        return false;
    }
    OpenInput(true);
    return true;
}

void BindingInGameChatPanelMP::OpenInput(bool toAll)
{
    SFWidget* box = m_allBox;
    SFText* input = m_allInput;
    if (!toAll)
    {
        // For an observer the observers' box takes the place of the team box.
        box = m_observer ? m_observersBox : m_teamBox;
        input = m_observer ? m_observersInput : m_teamInput;
    }
    for (SFWidget* each : {m_allBox, m_teamBox, m_observersBox})
    {
        if (each != nullptr)
        {
            each->SetVisible(each == box);
        }
    }
    // Registered before the movie focus is set; a previously open input leaves the stack in the
    // same call.
    SetOpenInput(input);
    if (input != nullptr)
    {
        input->SetText(u"", true);
        SFCallSetMovieClipFocus(input->GetClipPath(), input);
    }
    // GetInputText and SetInputText pick their script function by this flag, so it must match the
    // box just opened.
    m_toAll = toAll;
    m_toTeam = !toAll;
}

void BindingInGameChatPanelMP::CloseInput()
{
    // Makes closing repeatable: Unbind and the send path call it without asking whether an input
    // is open.
    if (m_openInput == nullptr)
    {
        return;
    }
    SetOpenInput(nullptr);
    for (SFWidget* box : {m_allBox, m_teamBox, m_observersBox})
    {
        if (box != nullptr)
        {
            box->SetVisible(false);
        }
    }
    for (SFText* input : {m_allInput, m_teamInput, m_observersInput})
    {
        if (input != nullptr)
        {
            input->SetText(u"", true);
        }
    }
}

void BindingInGameChatPanelMP::SetOpenInput(SFText* input)
{
    // The open input holds the keyboard: it stands in the input stack's text-entry list.
    InputHandlerStack* stack = InputHandlerStack::Instance();
    // The old entry goes before the new one is pushed, so this binding has at most one in the
    // stack. The pointer is passed as an address and not followed here, which the destructor
    // relies on.
    if (stack != nullptr && m_openInput != nullptr)
    {
        stack->RemoveFocusOwner(m_openInput, 1);
    }
    m_openInput = input;
    if (stack != nullptr && input != nullptr)
    {
        stack->PushFocusOwner(input, 1);
    }
}

bool BindingInGameChatPanelMP::IsChatVisible() const
{
    const Panel* panel = Panel::Find();
    return panel != nullptr && panel->IsVisible();
}

std::u16string BindingInGameChatPanelMP::GetInputText()
{
    const char* function = m_toAll      ? "Receive_GetToAllInputText"
                           : m_observer ? "Receive_GetToObserversInputText"
                                        : "Receive_GetToTeamInputText";
    const GFxPtr<GFxMovieView> view = ViewOf(ResolveMovie());
    GFxValue answer;
    // A missing movie, a failed call or an answer that is no string all give an empty text, which
    // SendChatLine treats as nothing typed.
    if (!view || !view->Invoke(function, &answer, nullptr, 0) ||
        (!answer.IsString() && !answer.IsStringW()))
    {
        return {};
    }
    return GFxValueToUtf16(answer);
}

void BindingInGameChatPanelMP::SetInputText(const std::u16string& text)
{
    const char* function = m_toAll      ? "Receive_SetToAllInputText"
                           : m_observer ? "Receive_SetToObserversInputText"
                                        : "Receive_SetToTeamInputText";
    const GFxPtr<GFxMovieView> view = ViewOf(ResolveMovie());
    if (!view)
    {
        return;
    }
    const GFxValue args[1] = {GFxValue::MakeStringW(text.c_str())};
    view->Invoke(function, nullptr, args, 1);
}

// Flag 1 narrows a message to the sender's own side: channel 0 with flag 1 is a team line, channel
// 1 with flag 1 an observers' line. An unknown channel gives -1, and OnChatMessage drops the
// message.
int32_t BindingInGameChatPanelMP::KindOf(const InGameChatMessage& message)
{
    switch (message.channel)
    {
        case 0:
        case 3:
            return message.flag == 1 ? kKindTeam : kKindAll;
        case 1:
            return message.flag == 1 ? kKindObservers : kKindObserverAll;
        case 2:
            return kKindSystem;
        default:
            return -1;
    }
}

// Returns 0 for a kind without a name format; AddMessage then leaves the name empty.
uint32_t BindingInGameChatPanelMP::NameFormatOf(int32_t kind)
{
    switch (kind)
    {
        case 0:
        case 6:
            return 556000;
        case 1:
            return 556001;
        case 2:
            return 556006;
        case 3:
            return 556007;
        case 5:
            return 9134164;
        default:
            return 0;
    }
}

std::u16string BindingInGameChatPanelMP::Cut(const std::u16string& text)
{
    // The limit counts UTF-16 units, not characters.
    if (text.size() <= kMaxShownChars)
    {
        return text;
    }
    size_t length = kMaxShownChars;
    const char16_t last = text[length - 1];
    // U+1F600 is stored as 0xD83D 0xDE00. If 0xD83D is the last unit that fits, the cut is made
    // one unit earlier, so no half pair reaches the movie.
    if (last >= 0xD800 && last <= 0xDBFF)
    {
        --length;  // the pair's first half goes with its second
    }
    return text.substr(0, length);
}

void BindingInGameChatPanelMP::OnChatMessage(const InGameChatMessage& message)
{
    // Uses the observer state and mark from the last Update; the second argument is true for a
    // local member with neither.
    if (message.hasSender && m_session != nullptr &&
        m_session->IsHiddenSender(message.senderId, !(m_observer || m_mark)))
    {
        return;
    }
    const int32_t kind = KindOf(message);
    if (kind < 0)
    {
        return;
    }
    AddMessage(message, kind);
}

void BindingInGameChatPanelMP::AddMessage(const InGameChatMessage& message, int32_t kind)
{
    const GFxPtr<GFxMovieView> view = ViewOf(ResolveMovie());
    // Without a view the message is dropped before it touches the fade state or plays a sound.
    if (!view)
    {
        return;
    }
    // Each message restarts the wait: after lines at seconds 10 and 14 the fade counts from 14.
    m_lastMessageTime = Plat::Time::GetClock().CalendarSeconds();
    if (m_root != nullptr)
    {
        // Also brings the panel back from a fade already under way.
        m_root->SetFrameLabel("visible", false);
    }
    m_fadeState = kShown;
    // Names and texts from other machines stay plain text: they are cut, and they only ever
    // fill a format's placeholder, never stand as a format themselves.
    std::u16string name;
    std::u16string text = Cut(message.text);
    if (kind == kKindSystem)
    {
        text = Format(kSystemFormatID, text);
    }
    else if (const uint32_t format = NameFormatOf(kind); format != 0)
    {
        name = Format(format, Cut(message.senderName));
    }
    // The script gets three arguments for each kind, with an empty name where there is none. Both
    // strings are locals that live past the call.
    const GFxValue args[3] = {GFxValue::MakeStringW(name.c_str()),
                              GFxValue::MakeStringW(text.c_str()),
                              GFxValue::MakeNumber(static_cast<double>(kind))};
    view->Invoke("Receive_AddMessage", nullptr, args, 3);
    murmel::PooledHandle handle;
    murmel::play(kMessageSound, handle, -1);
}

void OnlineChatHandler::SendChatMessageInternal(BindingInGameChatPanelMP& binding)
{
    // Read before the field is cleared, and both steps come before sending, because SendChatLine
    // closes the input on each of its paths.
    const std::u16string typed = binding.GetInputText();
    binding.SetInputText(u"");
    SendChatLine(binding, typed);
}

void OnlineChatHandler::SendChatLine(BindingInGameChatPanelMP& binding, const std::u16string& typed)
{
    const std::u16string text = Trim(typed);
    // Blank lines end here: Enter on an empty input just closes it, and the flood check never sees
    // them.
    if (text.empty())
    {
        binding.CloseInput();
        return;
    }
    if (IsChatFlooding(text))
    {
        dbTracef("OnlineChatHandler::SendChatMessageInternal - Spam prevention kicked in");
        // The notice goes straight to AddMessage, past the sender and channel tests, and is shown
        // on this machine only. The refused line is not sent.
        InGameChatMessage notice;
        notice.text = std::u16string(Localizer::GetString(kChatFloodRefusedTextID).GetText());
        binding.AddMessage(notice, BindingInGameChatPanelMP::kKindSystem);
        binding.CloseInput();
        return;
    }
    // Without a session the line is dropped, but the input still closes below and gives the
    // keyboard back.
    if (InGameChatSession* session = binding.GetSession())
    {
        session->Send(!binding.IsToAll(), text);
    }
    binding.CloseInput();
}
