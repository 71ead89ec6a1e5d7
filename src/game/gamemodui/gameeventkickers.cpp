/*
 * Builds the floating texts for value changes and misses, and decides when a squad's leader
 * acknowledges a command. The kicker functions round and format a number, pick colour and style,
 * and hand the result to a KickerQueue, which DecoratorKickerQueue forwards to the decorator
 * manager. The signal half is separate: PlayCommandSignal finds the squad's throttle record, tests
 * it against the current time, sends the signal through the sink and then updates the record. Its
 * only lasting state is the caller's record list, apart from the cached keys.
 */
#include "game/gamemodui/gameeventkickers.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/localizer/localizer.h"
#include "game/gamemodui/decorators/decoratormanager.h"
#include "game/gamemodui/uikeys.h"

namespace
{
// These must equal the codes that arrive in a CommandSignalRequest. Attack-move has no case in
// GetCommandSignalKey because PlayCommandSignal turns it into attack beforehand.
constexpr int32_t kSquadStop = 43;
constexpr int32_t kSquadMove = 44;
constexpr int32_t kSquadAttack = 48;
constexpr int32_t kSquadAttackMove = 52;
constexpr uint32_t kGrakkaMode = 2;
// The largest number written is 2147483647, ten digits, which leaves room for group separators and
// the terminator.
constexpr size_t kNumberBuffer = 20;

Dictionary::Key GrakkaKickerKey()
{
    // Looked up once, on first use. Initialisation of a local static is thread-safe, which matters
    // because kickers may be queued from several threads.
    static const Dictionary::Key key = Dictionary::Instance().GetKey("grakka_kicker");
    return key;
}

struct SignalKeys
{
    dca::Key stop = dca::GetKey("Signal_Stop");
    dca::Key move = dca::GetKey("Signal_Move");
    dca::Key attack = dca::GetKey("Signal_Attack");
};

const SignalKeys& GetSignalKeys()
{
    static const SignalKeys keys;
    return keys;
}
}  // namespace

// ---- the decorator manager as a kicker queue ----

void DecoratorKickerQueue::QueueEntityText(uint32_t entityID, const LocString& text, int32_t colour,
                                           Dictionary::Key styleKey, uint32_t styleFlags,
                                           int32_t dedupId)
{
    m_manager.QueueEntityText(entityID, text, colour, styleKey, styleFlags, dedupId);
}

void DecoratorKickerQueue::QueueSquadText(uint32_t squadID, const LocString& text, int32_t colour,
                                          Dictionary::Key styleKey)
{
    m_manager.QueueSquadText(squadID, text, colour, styleKey);
}

void DecoratorKickerQueue::QueuePositionText(const Math::Vector3f& position, const LocString& text,
                                             int32_t colour, Dictionary::Key styleKey)
{
    m_manager.QueuePositionText(position, text, colour, styleKey);
}

void DecoratorKickerQueue::QueueLevelUp(uint32_t squadID, int32_t level, int32_t colour)
{
    m_manager.QueueLevelUp(squadID, level, colour);
}

// ---- kickers ----

int32_t RoundedKickerNumber(float value)
{
    // Infinity and NaN have no integer value, and converting them would be undefined behaviour.
    if (!std::isfinite(value))
    {
        return 0;
    }
    // std::round rounds halves away from zero.
    const double rounded = std::fabs(std::round(static_cast<double>(value)));
    // The limit is tested in double, before the cast, since casting a value out of range is
    // undefined. Both 3e9 and -3e9 give 2147483647.
    return rounded >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(rounded);
}

LocString FormatKickerNumber(const char16_t* format, float value)
{
    char16_t number[kNumberBuffer] = {};
    // The number carries no sign; the plus or minus shown comes from the format alone.
    Localizer::ConvertNumber2Localized(RoundedKickerNumber(value), number, kNumberBuffer);
    LocString text;
    Localizer::FormatText(text, std::u16string_view(format), number);
    return text;
}

void ShowValueKicker(KickerQueue& queue, uint32_t entityID, float value)
{
    // Decided on the unrounded value: -0.3 counts as healing and shows a green zero with a plus,
    // while 0 counts as damage.
    const bool healing = value < 0.0f;
    const LocString text = FormatKickerNumber(healing ? u"+%1%" : u"-%1%", value);
    queue.QueueEntityText(entityID, text, healing ? kKickerGreen : kKickerRed,
                          GetUIKeys().defaultKicker, 0, -1);
}

void ShowNoValueKicker(KickerQueue& queue, uint32_t entityID)
{
    queue.QueueEntityText(entityID, Localizer::GetString(kKickerMissText), kKickerWhite,
                          GetUIKeys().defaultKicker, 0, -1);
}

void ShowEventKicker(KickerQueue& queue, const Entity* entity, bool hasValue, float value)
{
    if (entity == nullptr || !entity->IsAliveAndSpawned())
    {
        return;
    }
    if (hasValue)
    {
        ShowValueKicker(queue, entity->GetID(), value);
    }
    else
    {
        ShowNoValueKicker(queue, entity->GetID());
    }
}

void ShowGrakkaGainKicker(KickerQueue& queue, uint32_t entityID, float value)
{
    queue.QueueEntityText(entityID, FormatKickerNumber(u"+%1%", value), kKickerRed,
                          GrakkaKickerKey(), kGrakkaMode, -1);
}

// ---- command signals ----

CommandSignalRecord& FindCommandSignalRecord(std::vector<CommandSignalRecord>& records,
                                             uint32_t squadID)
{
    for (CommandSignalRecord& record : records)
    {
        if (record.squadID == squadID)
        {
            return record;
        }
    }
    // A new record holds the "no command" code, which PlayCommandSignal rejects earlier, so a
    // squad's first command is never throttled. Appending can move the vector's storage, so
    // references from earlier calls must not be used afterwards.
    records.push_back({squadID, kCommandSignalNone, 0.0f});
    return records.back();
}

dca::Key GetCommandSignalKey(int32_t code)
{
    const SignalKeys& keys = GetSignalKeys();
    switch (code)
    {
        case kSquadStop:
            return keys.stop;
        case kSquadMove:
            return keys.move;
        case kSquadAttack:
            return keys.attack;
        default:
            return dca::Key::INVALID;
    }
}

bool PlayCommandSignal(const CommandSignalRequest& request,
                       std::vector<CommandSignalRecord>& records, float now,
                       const CommandSignalSink& sink)
{
    if (request.squadID == 0)
    {
        return false;
    }
    // Folding the codes before the throttle test makes an attack-move soon after an attack count
    // as a repeat.
    const int32_t code = request.code == kSquadAttackMove ? kSquadAttack : request.code;
    if (code == kCommandSignalNone)
    {
        return false;
    }
    CommandSignalRecord& record = FindCommandSignalRecord(records, request.squadID);
    // Only the last code is remembered. A move at 10 s blocks moves until 40 s, and one at exactly
    // 40 s passes. A stop at 20 s passes at once and replaces the record, so a move at 21 s
    // signals again.
    if (record.code == code && now < record.nextTime)
    {
        return false;
    }
    const dca::Key signal = GetCommandSignalKey(code);
    if (signal.IsValid() && request.leaderID != 0 && sink)
    {
        // The record reference is used again after this call, so the sink must not add to the
        // record list.
        sink(request.leaderID, signal);
    }
    // Updated even when nothing was sent, so a command without a leader or a signal also starts
    // the 30 seconds.
    record.code = code;
    record.nextTime = now + kCommandSignalSeconds;
    return true;
}
