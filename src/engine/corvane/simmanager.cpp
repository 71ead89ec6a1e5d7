/*
 * Hands out random numbers and keeps a running checksum of what the simulation did, so that two
 * runs can be compared. Each draw passes one gate, which refuses it while the stream is locked, or
 * else logs its id, counts it for an installed tally or trace and lets the caller take its number.
 * The log and the stream's position then go into the sync token beside the tick. The tally and
 * trace pointers are file-wide and are dropped when the manager they watch is destroyed.
 */
#include "engine/corvane/simmanager.h"

#include <cstring>

#include "engine/corvane/randomdrawtally.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"

thread_local uint32_t SimManager::t_controlLogSuspended = 0;

namespace
{
// The one tallied manager and its tally (set from the thread that steps it).
const SimManager* s_talliedManager = nullptr;
RandomDrawTally* s_tally = nullptr;
// The one traced manager and its trace (likewise).
const SimManager* s_tracedManager = nullptr;
RandomDrawTrace* s_trace = nullptr;

void CountDraw(const SimManager* manager, FourLetterID id)
{
    if (s_tally != nullptr && manager == s_talliedManager)
    {
        ++(*s_tally)[id.GetValue()];
    }
    if (s_trace != nullptr && manager == s_tracedManager)
    {
        s_trace->push_back(id.GetValue());
    }
}
}  // namespace

void SetRandomDrawTally(const SimManager& manager, RandomDrawTally* tally)
{
    s_talliedManager = tally != nullptr ? &manager : nullptr;
    s_tally = tally;
}

void SetRandomDrawTrace(const SimManager& manager, RandomDrawTrace* trace)
{
    s_tracedManager = trace != nullptr ? &manager : nullptr;
    s_trace = trace;
}

SimManager::SimManager() = default;

SimManager::~SimManager()
{
    // The watched manager is known by its address alone, so a tally left installed could start
    // counting for a later manager made at the same address.
    if (s_talliedManager == this)
    {
        SetRandomDrawTally(*this, nullptr);
    }
    if (s_tracedManager == this)
    {
        SetRandomDrawTrace(*this, nullptr);
    }
}

void SimManager::SetRandomSeed(uint32_t seed)
{
    m_random.SetSeed(seed);
}

bool SimManager::BeginDraw(FourLetterID id)
{
    if (m_randomLocked)
    {
        ++m_lockedDraws;
        dbTracef("SIM -- Random number '%s' drawn while the random stream is locked (tick %u)",
                 id.ToString().c_str(), GetTick());
        return false;
    }
    // Only the id is folded in, not the number drawn; the numbers are covered by the seed and draw
    // count in the sync token. CountDraw still counts the draw while the log is off or suspended.
    LogControl(id);
    CountDraw(this, id);
    return true;
}

float SimManager::GetRand(FourLetterID id)
{
    if (!BeginDraw(id))
    {
        return 0.0f;
    }
    return m_random.GetUnitInclusive();
}

float SimManager::GetRandRange(float low, float high, FourLetterID id)
{
    if (!BeginDraw(id))
    {
        return low;
    }
    // With low 2 and high 6, a unit value of 0.25 gives 3; with the two swapped it gives 6 + 0.25
    // * (2 - 6) = 5.
    return low + m_random.GetUnitInclusive() * (high - low);
}

uint32_t SimManager::GetRandMax(uint32_t bound, FourLetterID id)
{
    if (!BeginDraw(id))
    {
        return 0;
    }
    return m_random.GetMax(bound);
}

bool SimManager::IsControlLogSuspendedOnThisThread()
{
    return t_controlLogSuspended != 0;
}

bool SimManager::IsControlLogRecording() const
{
    // The thread's own suspension first: a suspended thread reads nothing of the world.
    return t_controlLogSuspended == 0 && m_controlLogging;
}

void SimManager::LogControl(FourLetterID id)
{
    if (!IsControlLogRecording())
    {
        return;
    }
    const uint32_t value = id.GetValue();
    CRC::AddUInt32(&value, m_control);
    ++m_controlCount;
}

void SimManager::LogControlData(const char* text)
{
    if (text == nullptr || !IsControlLogRecording())
    {
        return;
    }
    // The text is reduced to its own CRC-32 first, so a text of any length is folded in as one
    // 32-bit value. An empty text is still an entry and raises the count, while null leaves no
    // trace.
    const uint32_t value = CRC32Update(0, text, std::strlen(text));
    CRC::AddUInt32(&value, m_control);
    ++m_controlCount;
}

void SimManager::LogControlValue(uint32_t value)
{
    if (!IsControlLogRecording())
    {
        return;
    }
    // The checksum of the name is computed once and folded before the value. The two folds make
    // one entry, so the count rises by one.
    static const uint32_t s_data = CRC32Update(0, "Data", 4);
    CRC::AddUInt32(&s_data, m_control);
    CRC::AddUInt32(&value, m_control);
    ++m_controlCount;
}

void SimManager::LogControlValue(uint8_t value)
{
    if (!IsControlLogRecording())
    {
        return;
    }
    static const uint32_t s_data = CRC32Update(0, "Data", 4);
    CRC::AddUInt32(&s_data, m_control);
    // The value goes in as a byte here, so changing the type of a logged variable can change the
    // checksum even when its number stays the same.
    CRC::AddUInt8(m_control, &value);
    ++m_controlCount;
}

void SimManager::GetSimSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("SimManager");
    static const Dictionary::Key s_tick = keyedCRCEntry::s_dictionary.GetKey("Tick");
    static const Dictionary::Key s_seed = keyedCRCEntry::s_dictionary.GetKey("RandomSeed");
    static const Dictionary::Key s_draws = keyedCRCEntry::s_dictionary.GetKey("RandomDrawCount");
    static const Dictionary::Key s_gameOver = keyedCRCEntry::s_dictionary.GetKey("GameOver");
    static const Dictionary::Key s_controlCRC = keyedCRCEntry::s_dictionary.GetKey("ControlCRC");
    static const Dictionary::Key s_controlCount =
        keyedCRCEntry::s_dictionary.GetKey("ControlCount");

    // Since the log's checksum and count are part of the token, runs that switched logging on at
    // different times can differ here although they simulated the same.
    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_tick, GetTick()}, CRCField{s_seed, m_random.GetSeed()},
                 CRCField{s_draws, m_random.GetIndex()}, CRCField{s_gameOver, m_gameOver},
                 CRCField{s_controlCRC, m_control.crc}, CRCField{s_controlCount, m_controlCount});
    PopCRCSection(block);
}
