/*
 * Holds the speech lines that wait to be spoken and picks the voice that speaks them. Push appends
 * an entry and raises the sort flag; Sort orders the list but leaves the flag up, so whoever sorts
 * has to call ClearSortFlag as well. PopFront then hands out the entry with the smallest priority
 * number, while Age drops lines that waited too long. No method takes a lock.
 * SelectSpeechCharacter stands apart from the queue: it reads the tuning's character maps and
 * keeps no state.
 */
#include "game/gamemodui/speechqueue.h"

#include <utility>
#include <vector>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/util/random.h"
#include "game/gamemodui/speechtuning.h"

bool SpeechQueue::Push(std::unique_ptr<SpeechQueueEntry> entry, float clock)
{
    if (entry == nullptr)
    {
        return false;
    }
    // A full queue refuses the newcomer whatever its priority; nothing already waiting is pushed
    // out for it.
    if (m_entries.size() >= kMaxSize)
    {
        ++m_overflows;
        ++m_unreportedOverflows;
        // One report per second of speech time: a flood of requests must not flood the log.
        if (m_lastReport < 0.0f || clock - m_lastReport >= 1.0f)
        {
            m_lastReport = clock;
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, SpeechTuning::kSource,
                                  "SPEECH QUEUE OVERFLOW, Queue reached maxsize %d, try tuning "
                                  "down some event frequencies.  Check Warnings.log for dump",
                                  static_cast<int>(kMaxSize));
            // The count includes the present overflow, so it is above 1 just when earlier ones
            // went by unreported. With a report at 5.0 s and overflows at 5.3 and 5.6, the next
            // one at 6.1 reports 3.
            if (m_unreportedOverflows > 1)
            {
                dbTracef("Sound -- %u speech queue overflows since the last dump",
                         m_unreportedOverflows);
            }
            dbTracef("-------- Beginning Speech Queue Dump ---------");
            for (const auto& queued : m_entries)
            {
                dbTracef("event: %d, life time: %0.2f", static_cast<int>(queued->event),
                         static_cast<double>(queued->lifetime));
            }
            dbTracef("---------- End Speech Queue Dump -------------");
            m_unreportedOverflows = 0;
        }
        return false;
    }
    m_entries.push_back(std::move(entry));
    m_needsSort = true;
    return true;
}

void SpeechQueue::Sort()
{
    // Entries of priority 1 with 4.0 s, 0 with 9.0 s and 1 with 2.5 s left come out as 0/9.0,
    // 1/2.5, 1/4.0.
    m_entries.sort(
        [](const std::unique_ptr<SpeechQueueEntry>& x, const std::unique_ptr<SpeechQueueEntry>& y)
        {
            if (x->priority != y->priority)
            {
                return x->priority < y->priority;
            }
            return x->lifetime < y->lifetime;
        });
}

std::unique_ptr<SpeechQueueEntry> SpeechQueue::PopFront()
{
    if (m_entries.empty())
    {
        return nullptr;
    }
    std::unique_ptr<SpeechQueueEntry> front = std::move(m_entries.front());
    m_entries.pop_front();
    return front;
}

void SpeechQueue::Age(float seconds)
{
    // The same amount comes off each entry, so a sorted list stays sorted and the flag need not be
    // raised. Taking the iterator from erase keeps the loop valid after a removal.
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        (*it)->lifetime -= seconds;
        if ((*it)->lifetime <= 0.0f)
        {
            it = m_entries.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void SpeechQueue::Clear()
{
    m_entries.clear();
    // The overflow counters and the time of the last report outlive a clear.
    m_needsSort = false;
}

SpeechCodeList SelectSpeechCharacter(const SpeechTuning& tuning, int32_t code, int32_t raceIndex,
                                     uint32_t speakerID, int32_t mask)
{
    SpeechCodeList result;
    const auto& maps = tuning.GetCharacterMaps();
    if (raceIndex < 0 || static_cast<size_t>(raceIndex) >= maps.size() || code == -1)
    {
        return result;
    }
    // The code itself is the answer until a candidate replaces it below.
    result.SetFirst(code);
    const SpeechCharacterMap& map = maps[static_cast<size_t>(raceIndex)];
    const auto found = map.find(code);
    if (found == map.end())
    {
        return result;
    }
    std::vector<int32_t> candidates;
    for (const SpeechCharacterCandidate& candidate : found->second)
    {
        // One shared bit is enough: a candidate mask of 6 passes for a mask of 2, but not for 1. A
        // mask of 0 matches nothing.
        if ((candidate.mask & mask) != 0)
        {
            candidates.push_back(candidate.code);
        }
    }
    if (candidates.empty())
    {
        return result;
    }
    // A local generator keeps the draw independent of other random use. The voice stays the same
    // only while the candidates keep their number and order in the map.
    Random random(speakerID);
    const int32_t index = random.GetRange(0, static_cast<int32_t>(candidates.size()) - 1);
    result.SetFirst(candidates[static_cast<size_t>(index)]);
    return result;
}
