/*
 * Keeps the list of open message boxes in step with the movie that draws them. Creating a box asks
 * the movie for a name and stores a record under a numeric id: callers use the id, movie events
 * use the name. A box ends through a movie event, its state monitor or a direct call, and each of
 * these paths leads to DeleteMessageBox. Result delegates and monitors may open or close boxes
 * themselves, so the code copies what it needs from a record before calling out and looks the box
 * up again by id afterwards.
 */
#include "game/gamemodui/panels/messageboxmanager.h"

#include <cstring>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/platform/input.h"

namespace
{
// Plain pointers set by whoever registers a manager. Nothing here frees or clears them, so the
// owner has to set null before its manager is destroyed.
MessageBoxManager* g_frontEnd = nullptr;
MessageBoxManager* g_inGame = nullptr;

constexpr const char* kClickSound = "ui/fe/x_x_ui_button_click";

// The kinds that OnPressKey may give as the answer to a key press.
bool IsCancelKind(int32_t kind)
{
    return kind == 2 || kind == 4;
}

// Played for the two buttons and the close button; a box answered by a key press closes without
// it.
void PlayClick()
{
    murmel::PooledHandle handle;
    murmel::play(kClickSound, handle, -1);
}
}  // namespace

MessageBoxManager* MessageBoxManager::GetInGame()
{
    return g_inGame;
}

void MessageBoxManager::SetInGame(MessageBoxManager* manager)
{
    g_inGame = manager;
}

MessageBoxManager* MessageBoxManager::GetFrontEnd()
{
    return g_frontEnd;
}

void MessageBoxManager::SetFrontEnd(MessageBoxManager* manager)
{
    g_frontEnd = manager;
}

LocString MessageBoxManager::GetButtonKindLabel(int32_t kind)
{
    switch (kind)
    {
        case 1:
            return Localizer::GetString(kLabelKind1);
        case 2:
            return Localizer::GetString(kLabelKind2);
        case 3:
            return Localizer::GetString(kLabelKind3);
        case 4:
            return Localizer::GetString(kLabelKind4);
        default:
            return LocString();
    }
}

MessageBoxManager::~MessageBoxManager() = default;

void MessageBoxManager::OnActiveChanged(bool) {}

void MessageBoxManager::RegisterEventCallbacks()
{
    // The delegates hold a bare pointer to this manager, so the movie must not raise these events
    // after the manager is gone.
    RegisterCallback("OnButton1", fastdelegate::MakeDelegate(this, &MessageBoxManager::OnButton1));
    RegisterCallback("OnButton2", fastdelegate::MakeDelegate(this, &MessageBoxManager::OnButton2));
    RegisterCallback("OnCloseButton",
                     fastdelegate::MakeDelegate(this, &MessageBoxManager::OnCloseButton));
    RegisterCallback("OnPressKey",
                     fastdelegate::MakeDelegate(this, &MessageBoxManager::OnPressKey));
}

int32_t MessageBoxManager::CreateSimpleMessageBox(const LocString& title, const LocString& text,
                                                  int32_t button1Kind, int32_t button2Kind)
{
    // The result is a delegate that does nothing, not an empty one, so the answering code calls it
    // like any other.
    return CreateMessageBox(title, text, button1Kind, button2Kind,
                            fastdelegate::MakeDelegate(this, &MessageBoxManager::IgnoreResult),
                            nullptr);
}

int32_t MessageBoxManager::CreateMessageBox(const LocString& title, const LocString& text,
                                            int32_t button1Kind, int32_t button2Kind,
                                            ResultDelegate result,
                                            std::unique_ptr<MessageBoxStateMonitor> monitor)
{
    // The empty labels matter only for kinds outside 1 to 4, whose buttons then have no text.
    return CreateMessageBoxWithButtonTexts(title, text, LocString(), LocString(), button1Kind,
                                           button2Kind, result, std::move(monitor));
}

int32_t MessageBoxManager::CreateMessageBoxWithButtonTexts(
    const LocString& title, const LocString& text, const LocString& button1Label,
    const LocString& button2Label, int32_t button1Kind, int32_t button2Kind, ResultDelegate result,
    std::unique_ptr<MessageBoxStateMonitor> monitor)
{
    // A standard kind overrides the caller's label. With kind 2 and the label "Leave", the button
    // shows the standard text of kind 2; with kind 7 it shows "Leave".
    const LocString label1 =
        (button1Kind >= 1 && button1Kind <= 4) ? GetButtonKindLabel(button1Kind) : button1Label;
    const LocString label2 =
        (button2Kind >= 1 && button2Kind <= 4) ? GetButtonKindLabel(button2Kind) : button2Label;
    // Taken before the movie is called, so the number is used up even if that call fails.
    const int32_t id = m_nextId++;

    const GFxValue args[4] = {
        GFxValue::MakeStringW(title.c_str()), GFxValue::MakeStringW(text.c_str()),
        GFxValue::MakeStringW(label1.c_str()), GFxValue::MakeStringW(label2.c_str())};
    GFxValue answer;
    std::string name;
    // If the movie gives no usable name, the name stays empty and the box is still recorded: its
    // monitor runs and it can be closed by id.
    if (Invoke("Receive_CreateMessageBox", &answer, args, 4) && answer.IsString() &&
        answer.string != nullptr)
    {
        name = answer.string;  // copied before anything else calls the movie
    }

    // Tested before the record is added, so that the owner hears of activity for the first box and
    // not for later ones.
    if (m_boxes.empty())
    {
        OnActiveChanged(true);
    }
    MessageBoxRecord& record = m_boxes.emplace_back();
    record.id = id;
    record.name = std::move(name);
    record.button1Kind = button1Kind;
    record.button2Kind = button2Kind;
    record.result = result;
    record.monitor = std::move(monitor);
    record.title = title;
    record.text = text;
    record.label1 = label1;
    record.label2 = label2;

    // The buttons need a pointer. The cursor's earlier state is not kept here, and closing a box
    // does not hide it again.
    if (!Plat::Input::IsCursorVisible())
    {
        Plat::Input::ShowCursor(true);
    }
    return id;
}

void MessageBoxManager::UpdateButton1Text(int32_t boxId, const LocString& label)
{
    UpdateButtonText("Receive_UpdateMessageBoxButton1Text", boxId, label);
}

void MessageBoxManager::UpdateButton2Text(int32_t boxId, const LocString& label)
{
    UpdateButtonText("Receive_UpdateMessageBoxButton2Text", boxId, label);
}

void MessageBoxManager::UpdateButtonText(const char* function, int32_t boxId,
                                         const LocString& label)
{
    const auto box = FindById(boxId);
    if (box == m_boxes.end())
    {
        return;
    }
    const std::string name = box->name;  // the call may reach back into the manager
    const GFxValue args[2] = {GFxValue::MakeString(name.c_str()),
                              GFxValue::MakeStringW(label.c_str())};
    Invoke(function, nullptr, args, 2);
}

void MessageBoxManager::DeactivateMessageBox(int32_t boxId)
{
    const auto box = FindById(boxId);
    if (box == m_boxes.end())
    {
        dbTracef(
            "MessageBoxManager::DeactivateMessageBox couldn't find messagebox %d, most likely "
            "already closed",
            boxId);
        return;
    }
    DeleteMessageBox(box);
}

void MessageBoxManager::DeleteAllMessageBoxes()
{
    while (!m_boxes.empty())
    {
        DeleteMessageBox(m_boxes.begin(), false);
    }
}

void MessageBoxManager::DeleteMessageBox(RecordList::iterator box, bool showNext)
{
    // Unlinked before the movie hears of it, so nothing reached from the call sees the box.
    RecordList doomed;
    // Splicing moves the list node without copying it, so the name passed to the movie stays valid
    // until the record is cleared below.
    doomed.splice(doomed.begin(), m_boxes, box);
    const GFxValue args[1] = {GFxValue::MakeString(doomed.front().name.c_str())};
    Invoke("Receive_DeleteMessageBox", nullptr, args, 1);
    doomed.clear();  // the monitor goes with its record
    if (m_boxes.empty())
    {
        OnActiveChanged(false);
        return;
    }
    // DeleteAllMessageBoxes takes this way out: showing a box that is about to be deleted too
    // would be wasted.
    if (!showNext)
    {
        return;
    }
    // A movie that draws one box at a time hid it with the closed one: the newest box still
    // open is shown again, so no open box is left unseen (and unanswerable).
    const MessageBoxRecord& shown = m_boxes.back();
    // The list is in creation order, so its back is the newest box. The movie gets the stored name
    // first, then the same four texts the create call sent.
    const std::string name = shown.name;
    const GFxValue again[5] = {
        GFxValue::MakeString(name.c_str()), GFxValue::MakeStringW(shown.title.c_str()),
        GFxValue::MakeStringW(shown.text.c_str()), GFxValue::MakeStringW(shown.label1.c_str()),
        GFxValue::MakeStringW(shown.label2.c_str())};
    Invoke("Receive_ShowMessageBox", nullptr, again, 5);
}

const MessageBoxManager::MessageBoxRecord* MessageBoxManager::FindBox(int32_t boxId) const
{
    for (const MessageBoxRecord& record : m_boxes)
    {
        if (record.id == boxId)
        {
            return &record;
        }
    }
    return nullptr;
}

std::vector<int32_t> MessageBoxManager::GetBoxIds() const
{
    std::vector<int32_t> ids;
    ids.reserve(m_boxes.size());
    for (const MessageBoxRecord& record : m_boxes)
    {
        ids.push_back(record.id);
    }
    return ids;
}

MessageBoxManager::RecordList::iterator MessageBoxManager::FindById(int32_t boxId)
{
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
    {
        if (it->id == boxId)
        {
            return it;
        }
    }
    return m_boxes.end();
}

// Finds the box a movie event speaks of. A null name gives end(), which the event handlers treat
// as an event to ignore.
MessageBoxManager::RecordList::iterator MessageBoxManager::FindByName(const char* name)
{
    if (name == nullptr)
    {
        return m_boxes.end();
    }
    const size_t length = std::strlen(name);
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
    {
        // Length and bytes must both match, so "box1" does not find "box10".
        if (it->name.size() == length && std::memcmp(it->name.data(), name, length) == 0)
        {
            return it;
        }
    }
    return m_boxes.end();
}

void MessageBoxManager::PollStateMonitors()
{
    // A monitor or delegate may open or close boxes: walk a copy of the ids and look each
    // box up again, so the list is never walked while it changes. Boxes opened during the
    // walk wait for the next update.
    for (const int32_t id : GetBoxIds())
    {
        auto box = FindById(id);
        if (box == m_boxes.end() || box->monitor == nullptr)
        {
            continue;
        }
        // The monitor is given the box's id and may use it to close the box, so the iterator is
        // not trusted after this call.
        const int32_t code = box->monitor->Poll(id);
        if (code == MessageBoxStateMonitor::kKeepWaiting)
        {
            continue;
        }
        box = FindById(id);  // the poll may have closed it
        if (box == m_boxes.end())
        {
            continue;
        }
        // kClose skips the delegate: the box goes away without an answer.
        if (code != MessageBoxStateMonitor::kClose)
        {
            const ResultDelegate result = box->result;
            // Codes other than the first button's count as the second button. With kinds 1 and 2,
            // kFirstButton reports 1 and any remaining code reports 2.
            const int32_t kind =
                code == MessageBoxStateMonitor::kFirstButton ? box->button1Kind : box->button2Kind;
            if (result)
            {
                result(id, kind);
            }
            box = FindById(id);  // the delegate may have closed it
            if (box == m_boxes.end())
            {
                continue;
            }
        }
        DeleteMessageBox(box);
    }
}

// Shared by both button events: reports the kind of the pressed button, plays the click and closes
// the box. A name that matches no open box is ignored.
void MessageBoxManager::OnButton(const char* name, bool second)
{
    const auto box = FindByName(name);
    if (box == m_boxes.end())
    {
        return;
    }
    // Copied first: the delegate may close the box.
    const int32_t id = box->id;
    const int32_t kind = second ? box->button2Kind : box->button1Kind;
    const ResultDelegate result = box->result;
    if (result)
    {
        result(id, kind);
    }
    PlayClick();
    // Closing goes by id because the iterator may be stale by now. If the delegate has closed the
    // box already, this only writes a trace line.
    DeactivateMessageBox(id);
}

void MessageBoxManager::OnButton1(const char* name)
{
    OnButton(name, false);
}

void MessageBoxManager::OnButton2(const char* name)
{
    OnButton(name, true);
}

// Closes the box without calling its result delegate, so the creator gets no answer from this
// path.
void MessageBoxManager::OnCloseButton(const char* name)
{
    const auto box = FindByName(name);
    if (box == m_boxes.end())
    {
        return;
    }
    const int32_t id = box->id;
    PlayClick();
    DeactivateMessageBox(id);
}

void MessageBoxManager::OnPressKey(const char* name)
{
    const auto box = FindByName(name);
    if (box == m_boxes.end())
    {
        return;
    }
    const int32_t id = box->id;
    const ResultDelegate result = box->result;
    // Zero means that no cancel button was found. The second button is tested last and wins: kinds
    // 1 and 2 answer 2, kinds 4 and 2 also answer 2.
    int32_t answer = 0;
    if (IsCancelKind(box->button1Kind))
    {
        answer = box->button1Kind;
    }
    if (IsCancelKind(box->button2Kind))
    {
        answer = box->button2Kind;
    }
    // Without a cancel kind, as with kinds 1 and 3, a key press leaves the box open and waiting
    // for a button.
    if (answer == 0)
    {
        return;
    }
    if (result)
    {
        result(id, answer);
    }
    DeactivateMessageBox(id);
}
