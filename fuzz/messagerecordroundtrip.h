#pragma once

// The round trip every network record's fuzz target checks: a record that reads from the whole
// input writes back exactly as many bytes as it read (never fewer than its smallest wire form),
// and those bytes read to a record that writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzzcheck.h"
#include "shared/assist/messagebuffer.h"

namespace fuzzsupport
{
template <typename Record>
void CheckMessageRecord(const std::vector<uint8_t>& body)
{
    MessageBuffer in(body);
    Record record;
    if (!record.Read(in))
    {
        return;
    }
    MessageBuffer out;
    Check(record.Write(out));
    Check(out.GetBytes().size() == in.GetPosition());
    Check(out.GetBytes().size() >= Record::kMinWireBytes);

    MessageBuffer again(out.GetBytes());
    Record reread;
    Check(reread.Read(again));
    Check(again.GetRemaining() == 0);
    MessageBuffer outAgain;
    Check(reread.Write(outAgain));
    Check(outAgain.GetBytes() == out.GetBytes());
}

// The round trip of a message family's parser and builder: the parser accepts a message exactly
// when it holds the family's header (`headerBytes`), `getType` reads the type from byte 0, and
// what was read builds a message that parses back and builds the same bytes again. `buildable`
// says whether a value read writes whole (a text read back over the writer's limit does not);
// such a value is not built. Answers the built message, for the family's own further checks,
// or nothing when the message was refused or the value not built; `value` holds what was read.
template <typename Value, typename Parse, typename Build, typename GetType, typename Buildable>
std::optional<std::vector<uint8_t>> CheckMessageBody(const std::vector<uint8_t>& message,
                                                     size_t headerBytes, GetType getType,
                                                     Parse parse, Build build, Value& value,
                                                     Buildable buildable)
{
    value = Value{};
    const bool accepted = parse(message, value);
    Check(accepted == (message.size() >= headerBytes));
    if (!accepted)
    {
        return std::nullopt;
    }
    uint32_t type = 0;
    Check(getType(message, type) && type == message[0]);
    if (!buildable(value))
    {
        return std::nullopt;
    }
    const std::vector<uint8_t> built = build(value);
    Value again{};
    Check(parse(built, again));
    Check(build(again) == built);
    return built;
}
}  // namespace fuzzsupport
