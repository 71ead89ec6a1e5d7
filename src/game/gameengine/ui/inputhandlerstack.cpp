#include "game/gameengine/ui/inputhandlerstack.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "engine/base/asciicase.h"

namespace
{
// A function-local object: the stack is made by the application object during static
// initialisation and destroyed by its destructor at exit, so its holder must be made first
// (and destroyed last), whatever the order of the static initialisers.
std::unique_ptr<InputHandlerStack>& Holder()
{
    static std::unique_ptr<InputHandlerStack> stack;
    return stack;
}
}  // namespace

InputHandlerStack* InputHandlerStack::Instance()
{
    return Holder().get();
}

void InputHandlerStack::Create()
{
    if (Holder() == nullptr)
    {
        Holder() = std::make_unique<InputHandlerStack>();
    }
}

void InputHandlerStack::Destroy()
{
    Holder().reset();
}

std::string InputHandlerStack::CutName(std::string_view name)
{
    return std::string(name.substr(0, std::min(name.size(), kMaxNameLength)));
}

size_t InputHandlerStack::FindIndex(std::string_view name) const
{
    const std::string cut = CutName(name);
    for (size_t index = 0; index < m_handlers.size(); ++index)
    {
        if (base::EqualsNoCase(m_handlers[index].name, cut))
        {
            return index;
        }
    }
    return m_handlers.size();
}

bool InputHandlerStack::PushHandler(std::string_view name, Handler handler, int32_t priority)
{
    if (!handler)
    {
        return false;
    }
    if (const size_t found = FindIndex(name); found < m_handlers.size())
    {
        m_handlers.erase(m_handlers.begin() + static_cast<ptrdiff_t>(found));
    }
    m_handlers.push_back(Entry{CutName(name), std::move(handler), priority, m_nextSerial++});
    return true;
}

bool InputHandlerStack::RemoveHandler(std::string_view name)
{
    const size_t found = FindIndex(name);
    if (found == m_handlers.size())
    {
        return false;
    }
    m_handlers.erase(m_handlers.begin() + static_cast<ptrdiff_t>(found));
    return true;
}

bool InputHandlerStack::HasHandler(std::string_view name) const
{
    return FindIndex(name) < m_handlers.size();
}

void InputHandlerStack::DispatchEvents()
{
    Plat::InputEvent event;
    while (Plat::Input::PopEvent(event))
    {
        if (event.type == Plat::InputEvent_DoubleClick && event.key == Plat::Key_MouseRight)
        {
            event.type = Plat::InputEvent_KeyPress;
        }
        DispatchEvent(event);
    }
}

bool InputHandlerStack::DispatchEvent(const Plat::InputEvent& event)
{
    // The handlers present when the event arrives, top first; one removed meanwhile is
    // skipped, so a handler never runs after its removal.
    std::vector<uint64_t> serials;
    serials.reserve(m_handlers.size());
    for (auto it = m_handlers.rbegin(); it != m_handlers.rend(); ++it)
    {
        serials.push_back(it->serial);
    }
    for (const uint64_t serial : serials)
    {
        const auto entry = std::find_if(m_handlers.begin(), m_handlers.end(),
                                        [serial](const Entry& e) { return e.serial == serial; });
        if (entry == m_handlers.end())
        {
            continue;
        }
        // A copy: the handler may remove itself while it runs.
        const Handler handler = entry->handler;
        if (handler(event))
        {
            return true;
        }
    }
    return false;
}
