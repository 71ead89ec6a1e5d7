#pragma once

// A replay file split into the parts that machines of one match record alike
// (docs/formats/replay.md): the scenario chunk, the players of the description, every record
// after the chunks, and each frame's record with the events before it and its checksum. Tests
// of several program instances compare them between the instances' replays.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{
inline uint32_t U32At(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    }
    return value;
}

struct ReplayParts
{
    bool ok = false;
    std::string scenario;             // the "SDSC" chunk
    std::string records;              // every record after the chunks
    std::vector<std::string> frames;  // each frame's record with the events before it
    std::vector<uint32_t> checksums;  // of the frame records, in order
    // "name team race" of each slot of the description that holds a player, in slot order.
    std::vector<std::string> players;
};

// The players of the description's chunks (the "INFO" folder from `from` to `end`): each "GPLY"
// folder's "INFO" data starts with the name (wide), kind, team and race name. False when a
// chunk does not fit.
inline bool ReadPlayers(const std::string& bytes, size_t from, size_t end,
                        std::vector<std::string>& out)
{
    constexpr int32_t kOpen = 7;
    for (size_t at = from; at < end;)
    {
        if (at + 24 > end)
        {
            return false;
        }
        const size_t body = at + 24 + U32At(bytes, at + 20);
        const size_t next = body + U32At(bytes, at + 16);
        if (next > end)
        {
            return false;
        }
        if (bytes.compare(at + 4, 4, "GPLY") == 0)
        {
            // The folder's one data chunk, then its fields.
            size_t field = body + 24 + (body + 24 <= next ? U32At(bytes, body + 20) : 0);
            const auto has = [&](size_t size) { return field + size <= next; };
            if (!has(4))
            {
                return false;
            }
            std::string name;
            const size_t units = U32At(bytes, field);
            field += 4;
            for (size_t unit = 0; unit < units && has(2); ++unit, field += 2)
            {
                name.push_back(bytes[field]);
            }
            if (!has(16))
            {
                return false;
            }
            const auto kind = static_cast<int32_t>(U32At(bytes, field));
            const uint32_t team = U32At(bytes, field + 4);
            const size_t raceLength = U32At(bytes, field + 8);
            field += 12;
            if (!has(raceLength))
            {
                return false;
            }
            if (kind != kOpen)
            {
                out.push_back(name + " " + std::to_string(team) + " " +
                              bytes.substr(field, raceLength));
            }
        }
        at = next;
    }
    return true;
}

// Splits a replay (docs/formats/replay.md): the 84-byte header, the container header, the
// three top-level chunks, then the records. The description chunk names each machine's own
// slot as the local one, so it differs between machines and is left out.
inline ReplayParts SplitReplay(const std::string& bytes)
{
    ReplayParts parts;
    size_t at = 84 + 16;
    for (int chunk = 0; chunk < 3; ++chunk)
    {
        if (bytes.size() < at + 24)
        {
            return parts;
        }
        const size_t size = U32At(bytes, at + 16);
        const size_t nameLength = U32At(bytes, at + 20);
        const size_t end = at + 24 + nameLength + size;
        if (end > bytes.size())
        {
            return parts;
        }
        if (chunk == 1)
        {
            parts.scenario = bytes.substr(at, end - at);
        }
        if (chunk == 2 && !ReadPlayers(bytes, at + 24 + nameLength, end, parts.players))
        {
            return parts;
        }
        at = end;
    }
    parts.records = bytes.substr(at);
    std::string pending;
    for (size_t record = at; record + 8 <= bytes.size();)
    {
        const uint32_t kind = U32At(bytes, record);
        const size_t length = U32At(bytes, record + 4);
        if (record + 8 + length > bytes.size())
        {
            return parts;
        }
        pending.append(bytes, record, 8 + length);
        if (kind == 0 && length >= 13)
        {
            parts.checksums.push_back(U32At(bytes, record + 8 + 9));
            parts.frames.push_back(std::move(pending));
            pending.clear();
        }
        record += 8 + length;
    }
    parts.ok = true;
    return parts;
}
}  // namespace testsupport
