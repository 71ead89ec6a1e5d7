#pragma once

// A message-box manager: the boxes it shows, each with a title and text (localised string
// ids), two button values, an optional result delegate and an optional monitor that owns the
// box's fate. Every update polls each monitor with its box id (MessageBoxStateMonitor): 0
// keeps the box, 1 and 2 close it as if that button was pressed (the result delegate gets
// the box id and the button's value; any other value counts as 2), 3 closes it without the
// delegate; a closed box is deleted with its monitor. The front end registers its manager
// (GetFrontEnd); the in-game UI has its own. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game/src/gameobj/messageboxstatemonitor.h"

class MessageBoxManager
{
public:
    using ResultDelegate = std::function<void(int32_t boxId, int32_t buttonValue)>;

    struct Box
    {
        uint32_t title = 0;
        uint32_t text = 0;
        int32_t buttonValues[2] = {0, 0};
        std::u16string buttonTexts[2];  // set by monitors that count down
        ResultDelegate result;
        std::unique_ptr<MessageBoxStateMonitor> monitor;
    };

    // The front end's manager; null when none is registered.
    static MessageBoxManager* GetFrontEnd();
    static void SetFrontEnd(MessageBoxManager* manager);
    // The in-game UI's manager; null when none is registered.
    static MessageBoxManager* GetInGame();
    static void SetInGame(MessageBoxManager* manager);

    MessageBoxManager() = default;
    MessageBoxManager(const MessageBoxManager&) = delete;
    MessageBoxManager& operator=(const MessageBoxManager&) = delete;

    // The new box's id (ids count up from 1).
    int32_t CreateMessageBox(uint32_t title, uint32_t text, int32_t firstValue, int32_t secondValue,
                             ResultDelegate result,
                             std::unique_ptr<MessageBoxStateMonitor> monitor);
    // No delegate, no monitor.
    int32_t CreateSimpleMessageBox(uint32_t title, uint32_t text, int32_t firstValue,
                                   int32_t secondValue);
    bool HasMessageBoxes() const { return !m_boxes.empty(); }
    size_t GetBoxCount() const { return m_boxes.size(); }
    // Null for a box that is closed or never was.
    const Box* FindBox(int32_t boxId) const;
    std::vector<int32_t> GetBoxIds() const;

    // Polls the monitor of every box that was open when the update began.
    void Update();
    // A press of button 1 or 2: the result delegate with its value, then the box closes.
    void PressButton(int32_t boxId, int32_t button);
    // "Receive_UpdateMessageBoxButton1Text" / "...Button2Text": button 1 or 2.
    void SetButtonText(int32_t boxId, int32_t button, std::u16string text);

private:
    void Close(int32_t boxId, int32_t result);

    std::map<int32_t, Box> m_boxes;  // by id, so the oldest box is polled first
    int32_t m_nextId = 1;
};
