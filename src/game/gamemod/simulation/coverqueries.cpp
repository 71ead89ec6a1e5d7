/*
 * Publishes the cover queries through one global pointer, null until Install and never deleted
 * here.
 */
#include "game/gamemod/simulation/coverqueries.h"

namespace
{
const CoverQueries* g_installed = nullptr;
}  // namespace

void CoverQueries::Install(const CoverQueries* queries)
{
    g_installed = queries;
}

const CoverQueries* CoverQueries::Installed()
{
    return g_installed;
}
