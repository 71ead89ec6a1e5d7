/*
 * Keeps the open boxes in a map ordered by id and lets each end through Close, whether a monitor's
 * poll or a button press decided it. Monitors and delegates may call back into the manager, so the
 * code looks a box up again by id after such calls instead of holding on to an iterator. The two
 * registered managers are plain pointers beside this state.
 */
#include "game/game/src/app/monitors/messageboxmanager.h"

#include "engine/debug/trace.h"

namespace
{
// Neither pointer owns its manager. Whoever registers one must set null again before deleting it.
MessageBoxManager* g_frontEnd = nullptr;
MessageBoxManager* g_inGame = nullptr;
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

int32_t MessageBoxManager::CreateMessageBox(uint32_t title, uint32_t text, int32_t firstValue,
                                            int32_t secondValue, ResultDelegate result,
                                            std::unique_ptr<MessageBoxStateMonitor> monitor)
{
    // Ids are not reused while the manager lives, so an old id finds nothing instead of a newer
    // box.
    const int32_t id = m_nextId++;
    Box& box = m_boxes[id];
    box.title = title;
    box.text = text;
    box.buttonValues[0] = firstValue;
    box.buttonValues[1] = secondValue;
    box.result = std::move(result);
    box.monitor = std::move(monitor);
    dbTracef("FE -- Message box %d opened (title %u, text %u)", id, title, text);
    return id;
}

int32_t MessageBoxManager::CreateSimpleMessageBox(uint32_t title, uint32_t text, int32_t firstValue,
                                                  int32_t secondValue)
{
    return CreateMessageBox(title, text, firstValue, secondValue, {}, nullptr);
}

// The pointer is good only until that box closes, so keep the id rather than the pointer.
const MessageBoxManager::Box* MessageBoxManager::FindBox(int32_t boxId) const
{
    const auto found = m_boxes.find(boxId);
    return found != m_boxes.end() ? &found->second : nullptr;
}

std::vector<int32_t> MessageBoxManager::GetBoxIds() const
{
    std::vector<int32_t> ids;
    for (const auto& entry : m_boxes)
    {
        ids.push_back(entry.first);
    }
    return ids;
}

void MessageBoxManager::Update()
{
    // A poll may open boxes (the failure box) or a delegate close others: walk the ids.
    for (const int32_t id : GetBoxIds())
    {
        const auto found = m_boxes.find(id);
        // Skips boxes closed earlier in this same pass, and boxes without a monitor, which wait
        // for a button.
        if (found == m_boxes.end() || found->second.monitor == nullptr)
        {
            continue;
        }
        // `found` must not be used after this call, as the poll may change the map. Close searches
        // again by id.
        const int32_t result = found->second.monitor->Poll(id);
        if (result != MessageBoxStateMonitor::kKeepWaiting)
        {
            Close(id, result);
        }
    }
}

void MessageBoxManager::PressButton(int32_t boxId, int32_t button)
{
    // Other button numbers are ignored and leave the box open.
    if (FindBox(boxId) != nullptr && (button == 1 || button == 2))
    {
        Close(boxId, button);
    }
}

void MessageBoxManager::SetButtonText(int32_t boxId, int32_t button, std::u16string text)
{
    const auto found = m_boxes.find(boxId);
    if (found != m_boxes.end() && (button == 1 || button == 2))
    {
        // Buttons count from 1 and the array from 0, so button 2 writes buttonTexts[1].
        found->second.buttonTexts[button - 1] = std::move(text);
    }
}

void MessageBoxManager::Close(int32_t boxId, int32_t result)
{
    // The box leaves the map before its delegate runs. A delegate that closes the same id again
    // finds nothing, and the node keeps the box and its monitor alive until this function returns.
    auto node = m_boxes.extract(boxId);
    if (node.empty())
    {
        return;
    }
    Box& box = node.mapped();
    // Any result but the first button and a plain close counts as the second button.
    if (result != MessageBoxStateMonitor::kClose && box.result)
    {
        box.result(boxId, box.buttonValues[result == MessageBoxStateMonitor::kFirstButton ? 0 : 1]);
    }
    dbTracef("FE -- Message box %d closed (%d)", boxId, result);
    // The monitor goes with its box, after the delegate ran.
}
