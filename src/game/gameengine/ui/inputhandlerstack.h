#pragma once

// The stack of named input handlers that every platform input event is offered to, from the
// top down, until one consumes it. One stack per process, created by the application object's
// constructor and destroyed by its destructor. Main thread only; handlers may push or remove
// handlers (themselves included) while an event is offered: the event goes on to the handlers
// that were below at the time it was offered.
//
// Beside the handlers the stack keeps three lists of focus owners (opaque pointers it never
// follows): text-entry widgets record here that they hold the keyboard, and every handler is
// told whether one does (level 1 not empty). Level 2 holds at most one owner, which is also in
// level 1.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/input.h"

class InputHandlerStack
{
public:
    // Answers whether it consumed the event; textFocus tells whether a text field holds the
    // keyboard.
    using Handler = std::function<bool(const Plat::InputEvent& event, bool textFocus)>;

    static constexpr size_t kMaxNameLength = 255;
    static constexpr int32_t kFocusLevels = 3;

    // Removes the handler it registered when destroyed (or reset), unless a later push of
    // the same name replaced it or the stack is gone, so an object that owns its handle is
    // never called after its destruction.
    class Registration
    {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

        void Reset();
        // True while the handler it registered is on the stack.
        bool IsRegistered() const;

    private:
        friend class InputHandlerStack;
        std::weak_ptr<InputHandlerStack*> m_stack;
        uint64_t m_serial = 0;
    };

    InputHandlerStack();
    ~InputHandlerStack();
    InputHandlerStack(const InputHandlerStack&) = delete;
    InputHandlerStack& operator=(const InputHandlerStack&) = delete;

    // Null before Create and after Destroy. Create replaces nothing when the stack exists.
    static InputHandlerStack* Instance();
    static void Create();
    static void Destroy();

    // Removes every handler of the name (cut to kMaxNameLength characters, compared without
    // case), then puts the new one on top or, with onTop false, below all others. An empty
    // handler is refused.
    bool PushHandler(std::string_view name, Handler handler, bool onTop = true);
    // As PushHandler; the handle removes the handler when it is destroyed.
    Registration Register(std::string_view name, Handler handler, bool onTop = true);
    // Removes the first (lowest) handler of the name; false (nothing changed) when none has it.
    bool RemoveHandler(std::string_view name);
    bool HasHandler(std::string_view name) const;
    size_t GetHandlerCount() const { return m_handlers.size(); }
    // The names from the bottom up.
    std::vector<std::string> GetHandlerNames() const;

    // Level 0 or 1: appended (duplicates allowed). Level 2: refused when it holds an owner,
    // else appended to level 1 and level 2. Other levels are refused.
    bool PushFocusOwner(const void* owner, int32_t level);
    // Erases the first occurrence at that level; at level 2 also the first in level 1.
    void RemoveFocusOwner(const void* owner, int32_t level);
    void ClearFocusOwners();
    size_t GetFocusOwnerCount(int32_t level) const;
    bool HasTextFocus() const { return !m_focus[1].empty(); }

    // Pops every pending platform event (Plat::Input::PopEvent) and offers each; a double
    // click of the right mouse button is offered as a key press. The text-focus flag is taken
    // once per call.
    void DispatchEvents();
    // Offers one event; true when a handler consumed it.
    bool DispatchEvent(const Plat::InputEvent& event);
    bool DispatchEvent(const Plat::InputEvent& event, bool textFocus);

private:
    struct Entry
    {
        std::string name;
        Handler handler;
        uint64_t serial = 0;  // tells a replaced handler from its replacement
    };

    static std::string CutName(std::string_view name);
    size_t FindIndex(std::string_view name) const;  // the handler count when absent
    uint64_t Add(std::string_view name, Handler handler, bool onTop);  // 0 when refused
    void RemoveSerial(uint64_t serial);
    bool HasSerial(uint64_t serial) const;

    std::vector<Entry> m_handlers;  // bottom first
    uint64_t m_nextSerial = 1;
    std::vector<const void*> m_focus[kFocusLevels];
    // What registration handles hold on to: expires with the stack.
    std::shared_ptr<InputHandlerStack*> m_self;
};
