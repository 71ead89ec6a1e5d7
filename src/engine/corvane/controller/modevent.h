#pragma once

// A notice a controller sends to the observers attached to it (ModEventObservable). Its kind is
// one bit; an observer attached with a mask hears the kinds whose bit the mask holds. The core
// sends one kind itself; the game numbers the others.

#include <cstdint>

struct ModEvent
{
    // Sent after every step of an entity's dynamics, whether or not it moved.
    static constexpr uint32_t ModEvent_DynamicsComplete = 0x1;

    explicit ModEvent(uint32_t eventKind) : kind(eventKind) {}
    virtual ~ModEvent() = default;

    uint32_t kind;
};

class ModEventObserver
{
public:
    virtual ~ModEventObserver() = default;
    virtual void OnModEvent(const ModEvent& event) = 0;
};
