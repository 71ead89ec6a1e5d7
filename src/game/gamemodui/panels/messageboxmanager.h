#pragma once

// The open message boxes of one message-box movie. A box has a title, a text and two
// buttons; the movie names each box it creates and raises "OnButton1", "OnButton2",
// "OnCloseButton" and "OnPressKey" with that name. The manager turns those events into calls
// of the box's result delegate (box id, button kind) and polls the box's optional state
// monitor once per UI update (MessageBoxStateMonitor: 0 keep, 1 button 1, 3 close without the
// delegate, anything else button 2). Box ids count from 0 and are never reused.
//
// Abstract: the owner of the movie supplies Invoke and RegisterCallback. Button kinds 1 to 4
// are labelled with the standard localised texts; any other kind takes the caller's label.
// Kinds 2 and 4 cancel: only they answer a key press. Main thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "engine/localizer/locstring.h"
#include "game/game/src/gameobj/messageboxstatemonitor.h"
#include "kits/gfx/gfxvalue.h"

class MessageBoxManager
{
public:
    using ResultDelegate = fastdelegate::FastDelegate<void(int32_t boxId, int32_t buttonKind)>;
    using EventDelegate = fastdelegate::FastDelegate<void(const char*)>;

    // String ids of the labels of the standard button kinds 1 to 4.
    static constexpr uint32_t kLabelKind1 = 9051090;
    static constexpr uint32_t kLabelKind2 = 9051091;
    static constexpr uint32_t kLabelKind3 = 9051095;
    static constexpr uint32_t kLabelKind4 = 9051096;

    struct MessageBoxRecord
    {
        int32_t id = 0;
        std::string name;  // the movie's name of the box
        int32_t button1Kind = 0;
        int32_t button2Kind = 0;
        ResultDelegate result;  // may be empty
        std::unique_ptr<MessageBoxStateMonitor> monitor;
        // What the movie shows of it, shown again when a box over it closes.
        LocString title;
        LocString text;
        LocString label1;
        LocString label2;
    };

    // The front end's manager; null when none is registered.
    static MessageBoxManager* GetFrontEnd();
    static void SetFrontEnd(MessageBoxManager* manager);
    // The in-game UI's manager; null when none is registered.
    static MessageBoxManager* GetInGame();
    static void SetInGame(MessageBoxManager* manager);

    // The localised label of a standard kind (1 to 4); the empty text for any other kind.
    static LocString GetButtonKindLabel(int32_t kind);

    MessageBoxManager() = default;
    MessageBoxManager(const MessageBoxManager&) = delete;
    MessageBoxManager& operator=(const MessageBoxManager&) = delete;
    // Frees every box and its monitor without a call to the movie.
    virtual ~MessageBoxManager();

    // Calls an ActionScript function of the movie; false when the call fails.
    virtual bool Invoke(const char* function, GFxValue* result, const GFxValue* args,
                        uint32_t argCount) = 0;
    // Binds an event the movie raises; a later registration of the name replaces the earlier.
    virtual void RegisterCallback(const char* event, EventDelegate handler) = 0;
    // True just before the first box is added, false just after the last is removed.
    virtual void OnActiveChanged(bool active);

    // "OnButton1", "OnButton2", "OnCloseButton" and "OnPressKey", in that order.
    void RegisterEventCallbacks();

    // A box whose answers change nothing: an empty result, no monitor.
    int32_t CreateSimpleMessageBox(const LocString& title, const LocString& text,
                                   int32_t button1Kind, int32_t button2Kind);
    int32_t CreateMessageBox(const LocString& title, const LocString& text, int32_t button1Kind,
                             int32_t button2Kind, ResultDelegate result,
                             std::unique_ptr<MessageBoxStateMonitor> monitor);
    // The new box's id. The labels serve kinds other than 1 to 4.
    int32_t CreateMessageBoxWithButtonTexts(const LocString& title, const LocString& text,
                                            const LocString& button1Label,
                                            const LocString& button2Label, int32_t button1Kind,
                                            int32_t button2Kind, ResultDelegate result,
                                            std::unique_ptr<MessageBoxStateMonitor> monitor);

    // Ignored for an id of no open box.
    void UpdateButton1Text(int32_t boxId, const LocString& label);
    void UpdateButton2Text(int32_t boxId, const LocString& label);
    // Closes the box; an id of no open box is traced and changes nothing.
    void DeactivateMessageBox(int32_t boxId);
    // Closes every box from the front, each with its own delete call.
    void DeleteAllMessageBoxes();
    bool HasMessageBoxes() const { return !m_boxes.empty(); }
    size_t GetBoxCount() const { return m_boxes.size(); }
    // Null for a box that is closed or never was.
    const MessageBoxRecord* FindBox(int32_t boxId) const;
    std::vector<int32_t> GetBoxIds() const;

    // Runs the monitors; the owner calls it once per UI update.
    void PollStateMonitors();

    // Movie events: the argument is the box's name.
    void OnButton1(const char* name);
    void OnButton2(const char* name);
    void OnCloseButton(const char* name);
    void OnPressKey(const char* name);

private:
    using RecordList = std::list<MessageBoxRecord>;

    RecordList::iterator FindById(int32_t boxId);
    RecordList::iterator FindByName(const char* name);
    // Sends the delete call, frees the record and its monitor; reports the end of activity.
    // `showNext`: the newest box still open is shown again afterwards.
    void DeleteMessageBox(RecordList::iterator box, bool showNext = true);
    void OnButton(const char* name, bool second);
    void UpdateButtonText(const char* function, int32_t boxId, const LocString& label);
    void IgnoreResult(int32_t, int32_t) {}

    RecordList m_boxes;  // in creation order
    int32_t m_nextId = 0;
};
