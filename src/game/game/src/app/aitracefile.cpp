/*
 * Routes each AI trace line to one function-local file object, which Install opens before setting
 * the handler and Uninstall closes after clearing it.
 */
#include "game/game/src/app/aitracefile.h"

#include "game/game/src/app/tracefile.h"
#include "game/gamemod/ai/aitrace.h"

namespace AITraceFile
{
namespace
{
TraceFile& File()
{
    static TraceFile file;
    return file;
}

void Write(const char* text)
{
    File().WriteLine(text);
}
}  // namespace

void Install(const std::string& path)
{
    File().Open(path, TraceFile::Mode::Replace);
    SetAITraceHandler(&Write);
}

void Uninstall()
{
    SetAITraceHandler(nullptr);
    File().Close();
}
}  // namespace AITraceFile
