#include "game/gamemod/simulation/cover/coverqueries.h"

namespace
{
const CoverQueries* g_installed = nullptr;
}  // namespace

void CoverQueries::CollectBlockingObjCoverTypes(const Entity&, const Math::Vector3f&,
                                                std::vector<int32_t>&) const
{
}

void CoverQueries::Install(const CoverQueries* queries)
{
    g_installed = queries;
}

const CoverQueries* CoverQueries::Installed()
{
    return g_installed;
}
