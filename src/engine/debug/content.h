#pragma once

// The content warnings log: problems found in game data. Each message becomes one line
//   "<SEVERITY> [<content type>] <source>: <text>"
// where SEVERITY is "NOTE" for message type 0, "ERROR" for 1 and "TYPE <n>" otherwise, and a
// null source prints "-". Every message is also traced as "CONTENT -- " followed by that line.
// Thread-safe. Formats follow db::Format and are checked at compile time (formatstring.h).

#include <string>
#include <type_traits>

#include "engine/debug/formatstring.h"

namespace dbContent
{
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
}  // namespace dbContent
