/*
 * Filters the layer's messages and writes those that pass to the trace log. A warning travels from
 * RaiseHavokWarning through the installed handler, which checks the option and then the set of
 * silenced ids. ReportHavokError takes a separate path: it needs no handler and keeps its own
 * cached answer about the option, so a new start has to reset that cache as well.
 */
#include "shared/havok/havokerror.h"

#include <atomic>
#include <mutex>

#include "engine/debug/trace.h"
#include "engine/platform/options.h"

namespace Havok
{
namespace
{
// Not owned. Whoever installs a handler must set this back to null before destroying it.
std::atomic<VantorHkCustomErrorHandler*> g_handler{nullptr};

// The report function's lookup of the option: 0 not yet, 1 absent, 2 present.
std::atomic<int> g_reportShows{0};

bool OptionPresent()
{
    return Plat::Options::Exist(kShowHavokErrorsOption);
}
}  // namespace

int VantorHkCustomErrorHandler::onMessage(int type, int32_t id, const char* text,
                                          const char* /*file*/, int /*line*/)
{
    // The option is tested before the type, so without it even asserts stay silent. With it, an id
    // in m_disabled silences a warning, while the same id sent as kHavokError is still written.
    if (!ShowMessages())
    {
        return 0;
    }
    const char* shown = text != nullptr ? text : "";
    switch (type)
    {
        case kHavokReport:
            if (id != -1 && isEnabled(id))
            {
                dbTracef("HAVOK REPORT %d: '%s'", id, shown);
            }
            break;
        case kHavokWarning:
            if (isEnabled(id))
            {
                dbTracef("HAVOK WARNING %d: '%s'", id, shown);
            }
            break;
        case kHavokAssert:
        case kHavokError:
            dbTracef("HAVOK ERROR / ASSERT %d: '%s'", id, shown);
            break;
        default:
            dbTracef("UNKNOWN HAVOK ERROR OCCURED: '%s'", shown);
            break;
    }
    return 0;
}

void VantorHkCustomErrorHandler::setEnabled(int32_t id, bool enabled)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    if (enabled)
    {
        m_disabled.erase(id);
    }
    else
    {
        m_disabled.insert(id);
    }
}

bool VantorHkCustomErrorHandler::isEnabled(int32_t id) const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    // The set holds the silenced ids, so an id nobody has mentioned counts as enabled.
    return m_disabled.count(id) == 0;
}

void VantorHkCustomErrorHandler::enableAll()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    m_disabled.clear();
}

void VantorHkCustomErrorHandler::sectionBegin(int32_t id)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    m_sections.push_back(id);
}

void VantorHkCustomErrorHandler::sectionEnd()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    // An end without a matching begin is ignored, since pop_back on an empty vector is undefined.
    if (!m_sections.empty())
    {
        m_sections.pop_back();
    }
}

int32_t VantorHkCustomErrorHandler::GetCurrentSection() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    return m_sections.empty() ? 0 : m_sections.back();
}

bool VantorHkCustomErrorHandler::ShowMessages()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    // Checked and stored under the lock, so no other thread sees m_optionChecked set before the
    // answer is there.
    if (!m_optionChecked)
    {
        m_showMessages = OptionPresent();
        m_optionChecked = true;
    }
    return m_showMessages;
}

VantorHkCustomErrorHandler* GetHavokErrorHandler()
{
    return g_handler.load();
}

void SetHavokErrorHandler(VantorHkCustomErrorHandler* handler)
{
    g_handler.store(handler);
}

void RaiseHavokWarning(int32_t id, const char* text)
{
    if (VantorHkCustomErrorHandler* handler = g_handler.load())
    {
        handler->onMessage(kHavokWarning, id, text, __FILE__, __LINE__);
    }
}

void ReportHavokError(const char* text)
{
    // Works without a lock: threads that meet here at 0 may each look the option up, and each then
    // goes by its own answer.
    int shows = g_reportShows.load();
    if (shows == 0)
    {
        shows = OptionPresent() ? 2 : 1;
        g_reportShows.store(shows);
    }
    if (shows != 2)
    {
        return;
    }
    if (text == nullptr || *text == '\0')
    {
        dbTracef("UNKNOWN HAVOK ERROR!");
    }
    else
    {
        dbTracef("HAVOK ERROR: '%s'", text);
    }
}

void ResetHavokErrorReport()
{
    g_reportShows.store(0);
}
}  // namespace Havok
