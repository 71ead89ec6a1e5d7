#pragma once

// The chunk loaders of the event kinds, found by kind. A channel's loader takes the loader of
// the kind its chunk names; a kind without a row (the dialogue, or an unknown number) loads
// no keys.

#include <cstdint>
#include <memory>
#include <span>

#include "game/nis/event.h"

namespace NIS
{
// Reads one event's folder chunk; the id is taken from `counter`.
using EventLoader = std::unique_ptr<Event> (*)(fs::Chunky& chunky, int32_t* counter);

struct EventKindLoaderEntry
{
    uint32_t kind = 0;
    EventLoader load = nullptr;
};

// Every kind that has a loader, in kind order.
std::span<const EventKindLoaderEntry> EventKindLoaderTable();

// The loader of `kind`; null when the table has none.
EventLoader FindEventKindLoader(uint32_t kind);
}  // namespace NIS
