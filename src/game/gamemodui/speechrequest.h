#pragma once

// A request to speak that speech actions, scenario scripts and the War Room's speech bubbles
// post to the in-game interface: who speaks, what is said and heard, and where its bubble goes.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/math/vector.h"

struct SpeechRequest
{
    uint32_t id = 0;                // unique for the program's run (InitSpeechRequest)
    const void* speaker = nullptr;  // the entity or squad that speaks; null for a narrator
    std::string actorName;          // the portrait and voice of the speaker
    std::string soundName;          // the line to play
    std::u16string subtitle;        // the localised text shown with it
    uint32_t repeatCount = 0;
    Math::Vector2f position;  // of the speech bubble on a War Room screen
    bool showSubtitle = true;
    bool interruptCurrent = false;  // cut the line being spoken
    bool localOnly = false;         // heard on this machine only
};

// Clears every pointer, count and text of the record, sets the position to (0, 0), the first
// flag to 1 and the others to 0, and gives the record the next id of one counter shared by the
// whole program (thread-safe).
void InitSpeechRequest(SpeechRequest& request);

// The in-game UI's queue of spoken lines (speech actions, scenario scripts): posted on the main
// thread, taken by the UI's talking-head player. A new request goes to the front; at most 64
// wait, the last in line is dropped beyond. Thread-safe.
class SpeechRequestQueue
{
public:
    static constexpr size_t kMaxRequests = 64;

    static SpeechRequestQueue& Instance();

    // `newRequest`: ahead of the waiting ones; otherwise behind them.
    void Post(const SpeechRequest& request, bool newRequest);
    std::vector<SpeechRequest> TakeAll();
    size_t GetSize() const;

private:
    mutable std::mutex m_mutex;  // guards m_requests
    std::deque<SpeechRequest> m_requests;
};
