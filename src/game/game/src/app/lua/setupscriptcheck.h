#pragma once

// What the parts of the set-up script interface share: its script error and the text of a
// null argument.

namespace SetupScriptCheck
{
// Raises the interface's script error: the prefix and the message in 1024 characters.
[[noreturn]] __attribute__((format(printf, 1, 2))) void Fail(const char* format, ...);

// `text`, or "" for null.
const char* Text(const char* text);
}  // namespace SetupScriptCheck
