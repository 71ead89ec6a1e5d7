#pragma once

// The content warnings log: problems found in game data. Each message becomes one line
//   "<SEVERITY> [<content type>] <source>: <text>"
// where SEVERITY is "NOTE" for message type 0, "ERROR" for 1 and "TYPE <n>" otherwise, and a
// null source prints "-". Every message is also traced as "CONTENT -- " followed by that line.
// Thread-safe. Formats follow db::Format.

#include <string>

namespace dbContent
{
void LogMessage(int messageType, int contentType, const char* source, const char* fmt, ...);

// Opens (truncates) the log and writes the first line "-- AFL2 Warnings Log --".
bool OpenLog(const std::string& path);
void CloseLog();
}  // namespace dbContent
