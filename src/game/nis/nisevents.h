#pragma once

// The event classes: what a cinematic schedules at a moment (a camera cut, a sound, a script
// call, an explosion, a fog change...). Every class has a constructor (id, time) giving its
// defaults, a copy constructor (id, other) for cloning, and a chunk loader that takes the new
// event's id from the counter it is handed. The curve key is with the channels.
//
// Each event is saved as one folder holding one data chunk whose first value is the time; a
// loaded time above kMaxEventTime becomes kMaxEventTime and one that is not finite refuses the
// chunk. Command lists are read into their records (commandlist.h); an animation command's
// chunks, which the render-animation side reads, are kept as they were read and saved back
// unchanged.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/util/dictionary.h"
#include "game/nis/animationcommand.h"
#include "game/nis/cameracard.h"
#include "game/nis/commandlist.h"
#include "game/nis/event.h"
#include "game/nis/rawchunks.h"

namespace NIS
{
// The operations every event class shares, from its kind and its own CopyFields.
template <class Derived, int32_t Kind>
class EventOf : public Event
{
public:
    static constexpr int32_t kKind = Kind;

    EventOf(int32_t id, float time) : Event(id, time) {}

    int32_t GetType() const final { return Kind; }
    void CopyFrom(const Event& other) final
    {
        if (other.GetType() == Kind && &other != this)
        {
            static_cast<Derived&>(*this).CopyFields(static_cast<const Derived&>(other));
        }
    }
    std::unique_ptr<Event> Clone(int32_t id) const final
    {
        return std::make_unique<Derived>(id, static_cast<const Derived&>(*this));
    }

protected:
    EventOf(int32_t id, const Derived& other) : Event(id, other.GetTime()) {}
};

// Kind 2: an animation command of the render-animation library, kept as its chunks (saved
// back unchanged) and read into a command value when loaded.
class EventAnimCmd final : public EventOf<EventAnimCmd, kEventAnimCmd>
{
public:
    EventAnimCmd(int32_t id, float time) : EventOf(id, time) {}
    EventAnimCmd(int32_t id, const EventAnimCmd& other) : EventOf(id, other) { CopyFields(other); }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventAnimCmd& other)
    {
        command = other.command;
        parsed = other.parsed;
    }

    // The command, null when the event has none or its chunk is not one the sender knows.
    const AnimationCommand* GetCommand() const { return parsed ? &*parsed : nullptr; }
    // Replaces the command and its kept chunk.
    void SetCommand(const AnimationCommand& value);
    // Reads the kept chunks again (after they were changed in place).
    void ParseCommand();

    RawChunks command;  // empty: no command
    std::optional<AnimationCommand> parsed;
};

// Kind 3: a cut to the camera stream of that name.
class EventCameraCut final : public EventOf<EventCameraCut, kEventCameraCut>
{
public:
    EventCameraCut(int32_t id, float time) : EventOf(id, time) {}
    EventCameraCut(int32_t id, const EventCameraCut& other) : EventOf(id, other)
    {
        CopyFields(other);
    }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventCameraCut& other) { cameraName = other.cameraName; }

    std::string cameraName;
};

// Kind 5: a switch.
class EventBool final : public EventOf<EventBool, kEventBool>
{
public:
    EventBool(int32_t id, float time) : EventOf(id, time) {}
    EventBool(int32_t id, const EventBool& other) : EventOf(id, other) { CopyFields(other); }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventBool& other) { value = other.value; }

    bool value = true;
};

// Kind 6: a fade of the screen to a colour (bytes blue, green, red, alpha in memory).
class EventCameraFade final : public EventOf<EventCameraFade, kEventCameraFade>
{
public:
    static constexpr uint32_t kOpaqueBlack = 0xFF000000u;

    EventCameraFade(int32_t id, float time) : EventOf(id, time) {}
    EventCameraFade(int32_t id, const EventCameraFade& other) : EventOf(id, other)
    {
        CopyFields(other);
    }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventCameraFade& other)
    {
        colour = other.colour;
        duration = other.duration;
    }

    uint32_t colour = kOpaqueBlack;
    float duration = 1.0f;  // seconds
};

// Kind 7: a trigger with a value, three parameters and a flag.
class EventTrigger final : public EventOf<EventTrigger, kEventTrigger>
{
public:
    EventTrigger(int32_t id, float time) : EventOf(id, time) {}
    EventTrigger(int32_t id, const EventTrigger& other) : EventOf(id, other) { CopyFields(other); }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventTrigger& other)
    {
        triggerValue = other.triggerValue;
        triggerParam1 = other.triggerParam1;
        triggerParam2 = other.triggerParam2;
        triggerParam3 = other.triggerParam3;
        triggerFlag = other.triggerFlag;
    }

    uint32_t triggerValue = 0;
    float triggerParam1 = 1.0f;
    float triggerParam2 = 1.0f;
    float triggerParam3 = 0.0f;
    uint8_t triggerFlag = 1;
};

// Kind 8: a sound (or music) to play; the name is kept without its file extension.
class EventSound final : public EventOf<EventSound, kEventSound>
{
public:
    static constexpr size_t kMaxNameLength = 259;

    EventSound(int32_t id, float time) : EventOf(id, time) {}
    EventSound(int32_t id, const EventSound& other) : EventOf(id, other) { CopyFields(other); }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventSound& other)
    {
        soundName = other.soundName;
        stopWithFade = other.stopWithFade;
    }

    std::string soundName;
    bool stopWithFade = false;  // faded out when stopped
};

// Kind 9: a dialogue line. Saved, never read back: a channel of dialogue loads empty.
class EventDialogue final : public EventOf<EventDialogue, kEventDialogue>
{
public:
    EventDialogue(int32_t id, float time) : EventOf(id, time) {}
    EventDialogue(int32_t id, const EventDialogue& other) : EventOf(id, other) {}
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventDialogue& /*other*/) {}
};

// Kinds 10 and 13: commands acting on an entity group's one entity (10) or at a locator
// stream's transform (13).
template <class Derived, int32_t Kind>
class EventCommandsAt : public EventOf<Derived, Kind>
{
public:
    EventCommandsAt(int32_t id, float time) : EventOf<Derived, Kind>(id, time) {}
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const Derived& other)
    {
        name = other.name;
        commands = other.commands;
    }

    std::string name;  // the entity group (10) or the locator stream (13)
    CommandList commands;

protected:
    EventCommandsAt(int32_t id, const Derived& other) : EventOf<Derived, Kind>(id, other) {}
    static std::unique_ptr<Event> LoadAs(fs::Chunky& chunky, int32_t* counter);
};

class EventSimTrigger final : public EventCommandsAt<EventSimTrigger, kEventSimTrigger>
{
public:
    EventSimTrigger(int32_t id, float time) : EventCommandsAt(id, time) {}
    EventSimTrigger(int32_t id, const EventSimTrigger& other) : EventCommandsAt(id, other)
    {
        CopyFields(other);
    }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter)
    {
        return LoadAs(chunky, counter);
    }
};

class EventSimPointTrigger final
    : public EventCommandsAt<EventSimPointTrigger, kEventSimPointTrigger>
{
public:
    EventSimPointTrigger(int32_t id, float time) : EventCommandsAt(id, time) {}
    EventSimPointTrigger(int32_t id, const EventSimPointTrigger& other) : EventCommandsAt(id, other)
    {
        CopyFields(other);
    }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter)
    {
        return LoadAs(chunky, counter);
    }
};

// Kind 11: a key and a value, keys of NISDictionary.
class EventKeyValue final : public EventOf<EventKeyValue, kEventKeyValue>
{
public:
    EventKeyValue(int32_t id, float time);
    EventKeyValue(int32_t id, const EventKeyValue& other) : EventOf(id, other)
    {
        CopyFields(other);
    }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventKeyValue& other)
    {
        key = other.key;
        value = other.value;
    }

    Dictionary::Key key;
    Dictionary::Key value;
};

// Kind 12: cards laid over the view.
class EventCameraCard final : public EventOf<EventCameraCard, kEventCameraCard>
{
public:
    EventCameraCard(int32_t id, float time) : EventOf(id, time) {}
    EventCameraCard(int32_t id, const EventCameraCard& other) : EventOf(id, other)
    {
        CopyFields(other);
    }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventCameraCard& other) { cards = other.cards; }

    std::vector<CameraCard> cards;
};

// Kind 14: script text run when the event fires.
class EventVesk final : public EventOf<EventVesk, kEventVesk>
{
public:
    EventVesk(int32_t id, float time) : EventOf(id, time) {}
    EventVesk(int32_t id, const EventVesk& other) : EventOf(id, other) { CopyFields(other); }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventVesk& other) { functionName = other.functionName; }

    std::string functionName;
};

// Kind 15: an explosion at a locator stream: the actors within its radius play their death, and
// its command list runs at the locator's transform.
class EventExplosion final : public EventOf<EventExplosion, kEventExplosion>
{
public:
    EventExplosion(int32_t id, float time) : EventOf(id, time) {}
    EventExplosion(int32_t id, const EventExplosion& other) : EventOf(id, other)
    {
        CopyFields(other);
    }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventExplosion& other)
    {
        name = other.name;
        explosionValue = other.explosionValue;
        commands = other.commands;
    }

    std::string name;             // the locator stream
    float explosionValue = 5.0f;  // the radius, metres
    CommandList commands;
};

// Kind 16: a motion of a render model, played as an actor's custom animation. The model is
// named only: the presentation resolves it (and follows its reloads) when the event plays.
class EventAnimation final : public EventOf<EventAnimation, kEventAnimation>
{
public:
    static constexpr size_t kMaxModelNameLength = 255;

    EventAnimation(int32_t id, float time) : EventOf(id, time) {}
    EventAnimation(int32_t id, const EventAnimation& other) : EventOf(id, other)
    {
        CopyFields(other);
    }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventAnimation& other)
    {
        motionName = other.motionName;
        motionMode = other.motionMode;
        motionParam1 = other.motionParam1;
        motionParam2 = other.motionParam2;
        modelName = other.modelName;
    }

    Dictionary::Key motionName;  // a key of the process-wide Dictionary
    uint32_t motionMode = 0;
    float motionParam1 = 0.0f;
    float motionParam2 = 0.0f;
    std::string modelName;  // at most kMaxModelNameLength characters
};

// Kind 17: starts (0) or stops (1) the movie.
class EventMovie final : public EventOf<EventMovie, kEventMovie>
{
public:
    EventMovie(int32_t id, float time) : EventOf(id, time) {}
    EventMovie(int32_t id, const EventMovie& other) : EventOf(id, other) { CopyFields(other); }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventMovie& other) { movieAction = other.movieAction; }

    int32_t movieAction = 0;
};

// Kind 18: the two gradients of the fog.
class EventFog final : public EventOf<EventFog, kEventFog>
{
public:
    struct GradientKey
    {
        float position = 0.0f;
        uint32_t colour = 0;
        friend bool operator==(const GradientKey&, const GradientKey&) = default;
    };
    // A gradient longer than this refuses its event (and with it the stream).
    static constexpr uint32_t kMaxGradientKeys = 64;

    EventFog(int32_t id, float time) : EventOf(id, time) {}
    EventFog(int32_t id, const EventFog& other) : EventOf(id, other) { CopyFields(other); }
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);
    void Save(fs::Chunky& chunky) const override;
    void CopyFields(const EventFog& other)
    {
        gradientA = other.gradientA;
        gradientB = other.gradientB;
    }

    std::vector<GradientKey> gradientA;
    std::vector<GradientKey> gradientB;
};
}  // namespace NIS
