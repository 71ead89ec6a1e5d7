#include "game/gamemodui/speechrequest.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> g_nextSpeechRequestId{0};
}  // namespace

void InitSpeechRequest(SpeechRequest& request)
{
    request = SpeechRequest();
    request.id = g_nextSpeechRequestId.fetch_add(1, std::memory_order_relaxed);
}
