/*
 * Offers input events to named handlers from the top of the stack down and records which widgets
 * own the focus. Each accepted handler gets a fresh serial, and both the registration handles and
 * the dispatch refer to handlers by it, so a replacement under the same name is never mistaken for
 * its predecessor. DispatchEvents drains the platform's queue into DispatchEvent. Handles reach
 * the stack through a weak pointer and may therefore outlive it.
 */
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

InputHandlerStack::Registration::Registration(Registration&& other) noexcept
    : m_stack(std::move(other.m_stack)), m_serial(other.m_serial)
{
    // With serial 0 the emptied source removes nothing when it is destroyed.
    other.m_serial = 0;
}

InputHandlerStack::Registration& InputHandlerStack::Registration::operator=(
    Registration&& other) noexcept
{
    if (this != &other)
    {
        // The handler held so far is removed before the new one is taken over; without the
        // self-test above, a self-assignment would remove the very handler it should keep.
        Reset();
        m_stack = std::move(other.m_stack);
        m_serial = other.m_serial;
        other.m_serial = 0;
    }
    return *this;
}

InputHandlerStack::Registration::~Registration()
{
    Reset();
}

void InputHandlerStack::Registration::Reset()
{
    // The lock fails once the stack is gone. If a later push replaced the handler, its serial is
    // no longer found and the replacement stays.
    if (const std::shared_ptr<InputHandlerStack*> stack = m_stack.lock(); stack && m_serial != 0)
    {
        (*stack)->RemoveSerial(m_serial);
    }
    m_stack.reset();
    m_serial = 0;
}

bool InputHandlerStack::Registration::IsRegistered() const
{
    const std::shared_ptr<InputHandlerStack*> stack = m_stack.lock();
    return stack && m_serial != 0 && (*stack)->HasSerial(m_serial);
}

// The shared object holds this stack's plain address, which stays right because the class can be
// neither copied nor moved.
InputHandlerStack::InputHandlerStack() : m_self(std::make_shared<InputHandlerStack*>(this)) {}

// m_self is declared last and so destroyed first: a handle kept alive by a handler's captures
// already finds the stack expired when the handlers go.
InputHandlerStack::~InputHandlerStack() = default;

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
    // reset clears the pointer before it deletes the stack, so Instance already answers null
    // during the destruction.
    Holder().reset();
}

std::string InputHandlerStack::CutName(std::string_view name)
{
    // Names are cut both when stored and when looked up, so a longer name still finds its handler;
    // two names that agree in their first 255 characters are the same name.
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

uint64_t InputHandlerStack::Add(std::string_view name, Handler handler, bool onTop)
{
    // Refused before anything is erased, so an empty handler leaves an existing one of that name
    // in place.
    if (!handler)
    {
        return 0;
    }
    const std::string cut = CutName(name);
    std::erase_if(m_handlers, [&cut](const Entry& e) { return base::EqualsNoCase(e.name, cut); });
    // Serials start at 1, which leaves 0 free to mean that nothing was registered.
    const uint64_t serial = m_nextSerial++;
    Entry entry{cut, std::move(handler), serial};
    m_handlers.push_back(std::move(entry));
    // With A and B on the stack and C new, the order from the bottom becomes C, A, B.
    if (!onTop)
    {
        // Below all others: the new last record becomes the first.
        std::rotate(m_handlers.begin(), m_handlers.end() - 1, m_handlers.end());
    }
    return serial;
}

bool InputHandlerStack::PushHandler(std::string_view name, Handler handler, bool onTop)
{
    return Add(name, std::move(handler), onTop) != 0;
}

InputHandlerStack::Registration InputHandlerStack::Register(std::string_view name, Handler handler,
                                                            bool onTop)
{
    Registration registration;
    registration.m_serial = Add(name, std::move(handler), onTop);
    // A refused handler leaves the handle empty, with no link to the stack.
    if (registration.m_serial != 0)
    {
        registration.m_stack = m_self;
    }
    return registration;
}

void InputHandlerStack::RemoveSerial(uint64_t serial)
{
    std::erase_if(m_handlers, [serial](const Entry& e) { return e.serial == serial; });
}

bool InputHandlerStack::HasSerial(uint64_t serial) const
{
    return std::any_of(m_handlers.begin(), m_handlers.end(),
                       [serial](const Entry& e) { return e.serial == serial; });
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

std::vector<std::string> InputHandlerStack::GetHandlerNames() const
{
    std::vector<std::string> names;
    names.reserve(m_handlers.size());
    for (const Entry& entry : m_handlers)
    {
        names.push_back(entry.name);
    }
    return names;
}

bool InputHandlerStack::PushFocusOwner(const void* owner, int32_t level)
{
    if (level < 0 || level >= kFocusLevels)
    {
        return false;
    }
    if (level == 2)
    {
        // Checked before either list is touched, so a refusal changes nothing.
        if (!m_focus[2].empty())
        {
            return false;
        }
        // HasTextFocus looks only at level 1, so a level 2 owner has to be entered there too.
        m_focus[1].push_back(owner);
    }
    m_focus[level].push_back(owner);
    return true;
}

void InputHandlerStack::RemoveFocusOwner(const void* owner, int32_t level)
{
    if (level < 0 || level >= kFocusLevels)
    {
        return;
    }
    std::vector<const void*>& list = m_focus[level];
    const auto found = std::find(list.begin(), list.end(), owner);
    if (found == list.end())
    {
        return;
    }
    list.erase(found);
    if (level == 2)
    {
        std::vector<const void*>& mirror = m_focus[1];
        // Only one entry goes: an owner pushed at level 1 and then at level 2 stands twice in
        // level 1 and keeps one entry, so text focus remains.
        if (const auto inMirror = std::find(mirror.begin(), mirror.end(), owner);
            inMirror != mirror.end())
        {
            mirror.erase(inMirror);
        }
    }
}

void InputHandlerStack::ClearFocusOwners()
{
    for (std::vector<const void*>& list : m_focus)
    {
        list.clear();
    }
}

size_t InputHandlerStack::GetFocusOwnerCount(int32_t level) const
{
    return level >= 0 && level < kFocusLevels ? m_focus[level].size() : 0;
}

void InputHandlerStack::DispatchEvents()
{
    // Read once before the loop: a handler that changes the focus affects the flag of the next
    // call, not of the events still pending in this one.
    const bool textFocus = HasTextFocus();
    Plat::InputEvent event;
    while (Plat::Input::PopEvent(event))
    {
        // Handlers thus see a fast second right click as a normal press; double clicks of other
        // buttons pass unchanged.
        if (event.type == Plat::InputEvent_DoubleClick && event.key == Plat::Key_MouseRight)
        {
            event.type = Plat::InputEvent_KeyPress;
        }
        DispatchEvent(event, textFocus);
    }
}

bool InputHandlerStack::DispatchEvent(const Plat::InputEvent& event)
{
    return DispatchEvent(event, HasTextFocus());
}

bool InputHandlerStack::DispatchEvent(const Plat::InputEvent& event, bool textFocus)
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
        // Searched anew each time, because an earlier handler may have added or removed entries
        // and so moved the others. One pushed during this event is not in the serial list and does
        // not receive it.
        const auto entry = std::find_if(m_handlers.begin(), m_handlers.end(),
                                        [serial](const Entry& e) { return e.serial == serial; });
        if (entry == m_handlers.end())
        {
            continue;
        }
        // A copy: the handler may remove itself while it runs.
        const Handler handler = entry->handler;
        if (handler(event, textFocus))
        {
            return true;
        }
    }
    return false;
}
