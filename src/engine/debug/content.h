#pragma once

// The content warnings log: problems found in game data. Each message becomes one line
//   "<SEVERITY> [<content type>] <source>: <text>"
// where SEVERITY is "NOTE" for MT_Note, "ERROR" for MT_Error and "TYPE <n>" for any other
// message type, and a null source prints "-". Every message is also traced as "CONTENT -- "
// followed by that line. Thread-safe. Formats follow db::Format and are checked at compile time
// (formatstring.h).

#include <cstddef>
#include <string>
#include <type_traits>

#include "engine/debug/formatstring.h"

namespace dbContent
{
// The level of a message.
enum MessageType : int
{
    MT_Note = 0,
    MT_Error = 1,
    MT_Warning = 2,  // written as "TYPE 2"
};

// What the message is about, written as its content type number.
enum ContentType : int
{
    CT_Data = 0,
    CT_Blueprint = 2,
    CT_Audio = 3,
    CT_Campaign = 4,
    CT_Camera = 5,
    CT_Markers = 9,
};

void LogMessageUnchecked(int messageType, int contentType, const char* source, const char* fmt,
                         ...);

template <class... Args>
void LogMessage(int messageType, int contentType, const char* source,
                db::FormatString<std::type_identity_t<Args>...> fmt, const Args&... args)
{
    LogMessageUnchecked(messageType, contentType, source, fmt.Get(), args...);
}

// Opens (truncates) the log and writes the first line "-- AFL2 Warnings Log --".
bool OpenLog(const std::string& path);
void CloseLog();
// The path of the log opened last, closed or not ("" when none was opened or the last open
// failed), and the MT_Error messages logged since the process started (whether or not a log
// was open).
std::string GetLogPath();
size_t GetErrorCount();
}  // namespace dbContent
