#pragma once

// Front-end handlers do nothing while the front end shows a message box: the box is modal,
// and a click that reached a screen behind it must not act. Main thread.

namespace FEHelper
{
// True, traced "<form>::<handler> - ignored. There is a message box.", while the front end's
// message-box manager holds a box; false otherwise (also without a manager). A handler begins
// with `if (FEHelper::IgnoredForMessageBox("MainMenuForm", "OnClickCampaign")) return;`.
bool IgnoredForMessageBox(const char* form, const char* handler);
// Whether the front end's message-box manager holds a box, without a trace.
bool IsFrontEndMessageBoxOpen();
}  // namespace FEHelper
