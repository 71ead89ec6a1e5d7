#pragma once

// Clip commands: small timed records an animation clip carries. At its time a command raises
// an event, sets a state or a variable, starts, stops or parameterises an action, or sets a
// target's transform or visual; its owner switches on GetType and hands the members to the
// actor's animator. Each command is stored as one data chunk of its own id (the layout is in
// docs/formats/clipcommand.md); RaclipCommandTable turns a chunk id into the right reader.
// Commands are immutable values once made.

#include <cstdint>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"

namespace raclip
{
// Type numbers, as GetType answers them.
enum CmdType : uint32_t
{
    kCmdSetEvent = 0,
    kCmdSetState = 1,
    kCmdSetVariable = 2,
    kCmdStartAction = 3,
    kCmdStopAction = 4,
    kCmdSetActionParameter = 5,
    kCmdSetTargetTransform = 6,
    kCmdSetTargetVisual = 7,
};

// The version every command chunk is written with (and the one readers ask for); 'VARI' is
// written as kVariableVersion, which adds its flag byte.
constexpr uint32_t kCmdVersion = 2000;
constexpr uint32_t kVariableVersion = 2001;
// A stored name may hold at most this many bytes (its buffer with the terminator is 1024).
constexpr size_t kMaxNameLength = 1023;

class CmdBase
{
public:
    explicit CmdBase(float time) : m_time(time) {}
    virtual ~CmdBase() = default;

    virtual uint32_t GetType() const = 0;
    virtual float GetTime() const { return m_time; }
    // A copy of the command at another time.
    virtual std::unique_ptr<CmdBase> CloneAtTime(float time) const = 0;
    virtual std::unique_ptr<CmdBase> Clone() const = 0;
    // The command as one data chunk of its id.
    virtual void Write(fs::Chunky& chunky) const = 0;

protected:
    CmdBase(const CmdBase&) = default;
    CmdBase& operator=(const CmdBase&) = default;
    void SetTime(float time) { m_time = time; }

private:
    float m_time;
};

// The copy operations every command shares.
template <class Derived>
class CmdOf : public CmdBase
{
public:
    using CmdBase::CmdBase;
    std::unique_ptr<CmdBase> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    std::unique_ptr<CmdBase> CloneAtTime(float time) const override
    {
        auto copy = std::make_unique<Derived>(static_cast<const Derived&>(*this));
        copy->SetTime(time);
        return copy;
    }
};

class SetEventCmd final : public CmdOf<SetEventCmd>
{
public:
    SetEventCmd(float time, dca::Key event) : CmdOf(time), m_event(event) {}
    uint32_t GetType() const override { return kCmdSetEvent; }
    void Write(fs::Chunky& chunky) const override;
    dca::Key GetEvent() const { return m_event; }

private:
    dca::Key m_event;
};

class SetStateCmd final : public CmdOf<SetStateCmd>
{
public:
    SetStateCmd(float time, dca::Key first, dca::Key second)
        : CmdOf(time), m_first(first), m_second(second)
    {
    }
    uint32_t GetType() const override { return kCmdSetState; }
    void Write(fs::Chunky& chunky) const override;
    dca::Key GetFirst() const { return m_first; }
    dca::Key GetSecond() const { return m_second; }

private:
    dca::Key m_first;
    dca::Key m_second;
};

class SetVariableCmd final : public CmdOf<SetVariableCmd>
{
public:
    SetVariableCmd(float time, dca::Key variable, float value, uint8_t flag)
        : CmdOf(time), m_variable(variable), m_value(value), m_flag(flag)
    {
    }
    uint32_t GetType() const override { return kCmdSetVariable; }
    void Write(fs::Chunky& chunky) const override;
    dca::Key GetVariable() const { return m_variable; }
    float GetValue() const { return m_value; }
    uint8_t GetFlag() const { return m_flag; }

private:
    dca::Key m_variable;
    float m_value;
    uint8_t m_flag;
};

class StartActionCmd final : public CmdOf<StartActionCmd>
{
public:
    StartActionCmd(float time, dca::Key action, uint8_t flag, uint32_t id)
        : CmdOf(time), m_action(action), m_flag(flag), m_id(id)
    {
    }
    uint32_t GetType() const override { return kCmdStartAction; }
    void Write(fs::Chunky& chunky) const override;
    dca::Key GetAction() const { return m_action; }
    uint8_t GetFlag() const { return m_flag; }
    // The id the owner remembers its running number against.
    uint32_t GetId() const { return m_id; }

private:
    dca::Key m_action;
    uint8_t m_flag;
    uint32_t m_id;
};

class StopActionCmd final : public CmdOf<StopActionCmd>
{
public:
    StopActionCmd(float time, uint32_t id) : CmdOf(time), m_id(id) {}
    uint32_t GetType() const override { return kCmdStopAction; }
    void Write(fs::Chunky& chunky) const override;
    // The id of the StartActionCmd whose action it stops.
    uint32_t GetId() const { return m_id; }

private:
    uint32_t m_id;
};

class SetActionParameterCmd final : public CmdOf<SetActionParameterCmd>
{
public:
    SetActionParameterCmd(float time, dca::Key first, dca::Key second)
        : CmdOf(time), m_first(first), m_second(second)
    {
    }
    uint32_t GetType() const override { return kCmdSetActionParameter; }
    void Write(fs::Chunky& chunky) const override;
    dca::Key GetFirst() const { return m_first; }
    dca::Key GetSecond() const { return m_second; }

private:
    dca::Key m_first;
    dca::Key m_second;
};

class SetTargetTransform final : public CmdOf<SetTargetTransform>
{
public:
    SetTargetTransform(float time, dca::Key target, const Math::Matrix43f& transform)
        : CmdOf(time), m_target(target), m_transform(transform)
    {
    }
    uint32_t GetType() const override { return kCmdSetTargetTransform; }
    void Write(fs::Chunky& chunky) const override;
    dca::Key GetTarget() const { return m_target; }
    const Math::Matrix43f& GetTransform() const { return m_transform; }

private:
    dca::Key m_target;
    Math::Matrix43f m_transform;
};

class SetTargetVisual final : public CmdOf<SetTargetVisual>
{
public:
    SetTargetVisual(float time, dca::Key target, uint32_t visual)
        : CmdOf(time), m_target(target), m_visual(visual)
    {
    }
    uint32_t GetType() const override { return kCmdSetTargetVisual; }
    void Write(fs::Chunky& chunky) const override;
    dca::Key GetTarget() const { return m_target; }
    // The number under which the owner finds the visual.
    uint32_t GetVisual() const { return m_visual; }

private:
    dca::Key m_target;
    uint32_t m_visual;
};

// Reads the command chunk at the read position into a new command. Throws the chunk reader's
// exceptions on a malformed chunk (a name longer than kMaxNameLength among them).
using CmdReader = std::unique_ptr<CmdBase> (*)(fs::Chunky& chunky);

struct RaclipCommandEntry
{
    uint32_t chunkId;
    CmdReader create;  // null in the row that ends the table
};

// One row per command type in type order, then the row {0, null}.
extern const RaclipCommandEntry RaclipCommandTable[9];

// The row of that chunk id; null when no row before the end has it.
const RaclipCommandEntry* FindRaclipCommand(uint32_t chunkId);
}  // namespace raclip

// The command of the next chunk, or null when there is no next chunk or its id is no
// command's (the chunk then stays unread). Throws what the command's reader throws.
std::unique_ptr<raclip::CmdBase> ReadClipCommand(fs::Chunky& chunky);
