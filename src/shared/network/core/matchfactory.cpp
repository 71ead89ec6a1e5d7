#include "shared/network/core/matchfactory.h"

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/nomatch.h"

namespace Net
{
namespace
{
MatchFactory g_factory = nullptr;

class NoMatchJob final : public NoMatch, public AsyncJob
{
public:
    NoMatchJob() : AsyncJob("MatchInternal") {}
    JobState Process() override { return kJobWaiting; }
};
}  // namespace

void SetMatchFactory(MatchFactory factory)
{
    g_factory = factory;
}

MatchObject CreateMatchObject(NetworkManagerInternal& manager)
{
    if (g_factory != nullptr)
    {
        return g_factory(manager);
    }
    NoMatchJob* stand = new NoMatchJob();
    MatchObject object;
    object.matchInterface = stand;
    object.job = stand;
    return object;
}
}  // namespace Net
