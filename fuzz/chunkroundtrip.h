#pragma once

// The round trip every chunk reader's fuzz target checks: bytes the reader accepts save, load
// and save again to the same bytes; bad input may only raise the stream or chunk exceptions.
// `load(fs::Chunky&)` answers an owning pointer (null when refused), `save(const T&, fs::Chunky&)`
// writes it; `check(const T&)` may add a target's own invariants (false stops the run).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace fuzzsupport
{
template <class Save, class Object>
std::vector<uint8_t> SaveToBytes(const Save& save, const Object& object)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        save(object, chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

template <class Load>
auto LoadFromBytes(const Load& load, const uint8_t* data, size_t size)
    -> decltype(load(std::declval<fs::Chunky&>()))
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return nullptr;
    }
    fs::Chunky chunky(stream);
    return load(chunky);
}

// `rounds` saves before the comparison: a reader that renames on loading (names in sorted
// order, renumbered ids) settles after its first save.
template <class Load, class Save, class Check>
int RoundTrip(const uint8_t* data, size_t size, const Load& load, const Save& save,
              const Check& check, int rounds = 1)
{
    try
    {
        auto loaded = LoadFromBytes(load, data, size);
        if (loaded == nullptr)
        {
            return 0;
        }
        if (!check(*loaded))
        {
            std::abort();
        }
        for (int i = 1; i < rounds; ++i)
        {
            const std::vector<uint8_t> settled = SaveToBytes(save, *loaded);
            loaded = LoadFromBytes(load, settled.data(), settled.size());
            if (loaded == nullptr)
            {
                std::abort();
            }
        }
        const std::vector<uint8_t> first = SaveToBytes(save, *loaded);
        const auto again = LoadFromBytes(load, first.data(), first.size());
        if (again == nullptr || SaveToBytes(save, *again) != first)
        {
            std::abort();
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
    }
    return 0;
}

template <class Load, class Save>
int RoundTrip(const uint8_t* data, size_t size, const Load& load, const Save& save, int rounds = 1)
{
    return RoundTrip(
        data, size, load, save, [](const auto&) { return true; }, rounds);
}

// The same round trip for whole files, whose reader takes the bytes themselves: `load(data,
// size)` answers an owning pointer (null when refused), `save(const T&)` answers the file's
// bytes. Input the reader accepts saves, loads and saves to the same bytes after one settling
// round; once our own bytes are read, any exception is a fault.
template <class Load, class Save>
int FileRoundTrip(const uint8_t* data, size_t size, const Load& load, const Save& save)
{
    std::vector<uint8_t> first;
    try
    {
        const auto loaded = load(data, size);
        if (loaded == nullptr)
        {
            return 0;
        }
        first = save(*loaded);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return 0;
    }
    try
    {
        auto again = load(first.data(), first.size());
        if (again == nullptr)
        {
            std::abort();
        }
        const std::vector<uint8_t> second = save(*again);
        again.reset();
        const auto third = load(second.data(), second.size());
        if (third == nullptr || save(*third) != second)
        {
            std::abort();
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
        std::abort();
    }
    return 0;
}
}  // namespace fuzzsupport
