/*
 * Feeds campaign trace lines to one TraceFile built on first use, to which the handler is attached
 * only after Open and from which it is detached before Close.
 */
#include "game/game/src/app/campaigntracefile.h"

#include "game/game/src/app/tracefile.h"
#include "game/gamemod/campaign/campaigntrace.h"

namespace CampaignTraceFile
{
namespace
{
TraceFile& File()
{
    static TraceFile file;
    return file;
}
}  // namespace

void Install(const std::string& path)
{
    File().Open(path, TraceFile::Mode::Append);
    SetCampaignTraceHandler([](const char* line) { File().WriteLine(line); });
}

void Uninstall()
{
    SetCampaignTraceHandler({});
    File().Close();
}
}  // namespace CampaignTraceFile
