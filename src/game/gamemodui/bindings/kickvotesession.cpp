/*
 * Keeps the one installed session as a plain pointer; replacing it deletes nothing.
 */
#include "game/gamemodui/bindings/kickvotesession.h"

namespace
{
KickVoteSession* g_session = nullptr;
}  // namespace

KickVoteSession* KickVoteSession::Instance()
{
    return g_session;
}

void KickVoteSession::SetInstance(KickVoteSession* session)
{
    g_session = session;
}
