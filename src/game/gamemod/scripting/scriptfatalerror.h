#pragma once

// The fatal error of a game-mod script that cannot go on (a campaign mission script reading a
// campaign that is not there, an out-of-range squad): the game session decides what the match
// does with it. The session installs its handler when a match loads and removes it when the
// match ends; with a front end it pauses the match (pause mode 3) and shows the text, headless
// it traces the text and ends the match with a script error. Without a handler (no match) the
// text is only traced. The call returns normally either way. Any thread: the handler is
// guarded, and the session's handler hands the work to its main thread.

#include <functional>
#include <string>

using FatalScriptErrorHandler = std::function<void(const std::string& text)>;

// Installs (or, given an empty function, removes) the session's handler.
void SetFatalScriptErrorHandler(FatalScriptErrorHandler handler);
bool HasFatalScriptErrorHandler();

// Traces "VESK -- fatal script error: <text>" and hands the text to the handler.
void ReportFatalScriptError(const std::string& text);
