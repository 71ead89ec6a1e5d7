#pragma once

// The physics layer's messages: the error handler that decides which of them reach the trace
// log, and the report function. Nothing is written unless the command-line option
// "show_havok_errors" is present; the option is looked up at the first message of each start
// of the layer and kept. Lines go to the time-stamped trace log.

#include <cstdint>
#include <set>
#include <vector>

#include "engine/platform/recursivemutex.h"

namespace Havok
{
inline constexpr const char* kShowHavokErrorsOption = "show_havok_errors";

enum HavokMessageType : int
{
    kHavokReport = 0,
    kHavokWarning = 1,
    kHavokAssert = 2,
    kHavokError = 3,
};

class VantorHkCustomErrorHandler
{
public:
    // The ids the layer silences at start-up.
    static constexpr int32_t kDisabledAtStartup[10] = {0x2A9ED18A,
                                                       0x68C4E1DC,
                                                       0x34DF5494,
                                                       static_cast<int32_t>(0xF03243DF),
                                                       0x11A9AD41,
                                                       0x7708EDC8,
                                                       0x1FF66A9D,
                                                       0x51FF9422,
                                                       static_cast<int32_t>(0xF043D534),
                                                       static_cast<int32_t>(0xF02E32DF)};

    // Writes the message when the option is present: reports (not id -1) and warnings when
    // their id is enabled, asserts and errors always. File and line are not written. Always 0:
    // the layer goes on after every message.
    int onMessage(int type, int32_t id, const char* text, const char* file, int line);

    void setEnabled(int32_t id, bool enabled);
    bool isEnabled(int32_t id) const;
    void enableAll();
    // Sections bracket a stretch of work named by an id; they nest.
    void sectionBegin(int32_t id);
    void sectionEnd();
    int32_t GetCurrentSection() const;  // 0 outside every section

private:
    bool ShowMessages();

    mutable Plat::RecursiveMutex m_lock;  // guards everything below
    std::set<int32_t> m_disabled;
    std::vector<int32_t> m_sections;
    bool m_optionChecked = false;
    bool m_showMessages = false;
};

// The handler of the running layer (null while it is stopped); HavokStartup installs it.
VantorHkCustomErrorHandler* GetHavokErrorHandler();
void SetHavokErrorHandler(VantorHkCustomErrorHandler* handler);
// A warning of the layer through the installed handler; dropped while none is installed.
void RaiseHavokWarning(int32_t id, const char* text);

// The report function: "HAVOK ERROR: '<text>'", or "UNKNOWN HAVOK ERROR!" for no text, when the
// option is present (looked up at its first call after each start and kept).
void ReportHavokError(const char* text);
// Forgets the report function's lookup of the option (each start of the layer does this).
void ResetHavokErrorReport();
}  // namespace Havok
