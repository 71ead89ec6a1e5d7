/*
 * Keeps one process-wide session pointer, which SetInstance replaces and Instance returns
 * unchecked.
 */
#include "game/gamemodui/hudmatchsession.h"

namespace
{
HUDMatchSession* g_session = nullptr;
}  // namespace

HUDMatchSession* HUDMatchSession::Instance()
{
    return g_session;
}

void HUDMatchSession::SetInstance(HUDMatchSession* session)
{
    g_session = session;
}
