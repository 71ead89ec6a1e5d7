#pragma once

// The round trip every network record's fuzz target checks: a record that reads from the whole
// input writes back exactly as many bytes as it read (never fewer than its smallest wire form),
// and those bytes read to a record that writes the same bytes again.

#include <cstdint>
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
}  // namespace fuzzsupport
