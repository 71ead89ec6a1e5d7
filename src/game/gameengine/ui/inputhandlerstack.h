#pragma once

// The stack of named input handlers that every platform input event is offered to, from the
// top (the handler pushed last) down, until one consumes it. One stack per process, created by
// the application object's constructor and destroyed by its destructor. Main thread only;
// handlers may push or remove handlers (themselves included) while an event is offered: the
// event goes on to the handlers that were below at the time it was offered.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/input.h"

class InputHandlerStack
{
public:
    // Answers whether it consumed the event.
    using Handler = std::function<bool(const Plat::InputEvent& event)>;

    static constexpr size_t kMaxNameLength = 255;

    // Null before Create and after Destroy. Create replaces nothing when the stack exists.
    static InputHandlerStack* Instance();
    static void Create();
    static void Destroy();

    // Puts the handler on top, replacing (and removing) one of the same name. Names are cut
    // to kMaxNameLength characters and compare without case. An empty handler is refused.
    bool PushHandler(std::string_view name, Handler handler, int32_t priority = 1);
    // False (nothing changed) when no handler has the name.
    bool RemoveHandler(std::string_view name);
    bool HasHandler(std::string_view name) const;
    size_t GetHandlerCount() const { return m_handlers.size(); }

    // Pops every pending platform event (Plat::Input::PopEvent) and offers each; a double
    // click of the right mouse button is offered as a key press.
    void DispatchEvents();
    // Offers one event; true when a handler consumed it.
    bool DispatchEvent(const Plat::InputEvent& event);

private:
    struct Entry
    {
        std::string name;
        Handler handler;
        int32_t priority = 1;
        uint64_t serial = 0;  // tells a replaced handler from its replacement
    };

    static std::string CutName(std::string_view name);
    size_t FindIndex(std::string_view name) const;  // the handler count when absent

    std::vector<Entry> m_handlers;  // bottom first
    uint64_t m_nextSerial = 1;
};
