#pragma once

// The twelve stream infos: each kind's texts, values and fixed controller slots, and its info
// folder in the cinematic file.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/matrix.h"
#include "game/nis/stream.h"

namespace NIS
{
class EventController;

// What a controller slot holds.
enum class SlotFamily
{
    Transform,
    Float,
    Colour,
    Event,
};

struct SlotDesc
{
    const char* name;  // a key of the process-wide dictionary; null for the transform
    SlotFamily family;
    uint32_t eventKind = 0;  // event slots
    float lower = 0.0f;      // float slots: the range given to InitDefault
    float upper = 0.0f;
};

// An info whose controllers sit in a fixed number of owned slots.
class SlottedStreamInfo : public StreamInfo
{
public:
    int32_t GetControllerCount() const override { return static_cast<int32_t>(slots_.size()); }
    const Controller* GetController(uint32_t index) const override;
    using StreamInfo::GetController;

    // Replaces slot 0 (the transform of the kinds with one), deleting the old controller.
    void SetTransformSlot(std::unique_ptr<Controller> c);
    // Whether every slot the kind always has is filled: only such an info can be saved, since
    // the file tells the controllers apart by their order alone.
    bool HasRequiredControllers() const;

protected:
    // The first `requiredSlots` slots are always present; the others are optional.
    explicit SlottedStreamInfo(size_t slotCount, size_t requiredSlots)
        : slots_(slotCount), requiredSlots_(requiredSlots)
    {
    }
    explicit SlottedStreamInfo(size_t slotCount) : SlottedStreamInfo(slotCount, slotCount) {}

    // Clones every slot of `other` (an empty slot stays empty).
    void CopySlots(const SlottedStreamInfo& other, bool keepIds);
    // The filled slots in order, each its own controller chunk.
    void SaveSlots(fs::Chunky& chunky) const;
    // Reads one controller per slot, in order, of the slot's family; a missing one refuses the
    // chunk.
    void LoadSlots(fs::Chunky& chunky, std::span<const SlotDesc> descs);
    // A new default controller per slot, ids taken in slot order.
    void MakeDefaultSlots(std::span<const SlotDesc> descs);

    static std::unique_ptr<Controller> LoadSlot(fs::Chunky& chunky, const SlotDesc& desc);
    static std::unique_ptr<Controller> MakeDefaultSlot(const SlotDesc& desc);

    std::vector<std::unique_ptr<Controller>> slots_;

private:
    size_t requiredSlots_;
};

// What every kind's info shares: its type key, its size and a copy that checks the kind.
template <class Derived, StreamKind Kind>
class KindStreamInfo : public SlottedStreamInfo
{
public:
    static constexpr StreamKind kKind = Kind;

    Dictionary::Key GetType() const override { return StreamKindKey(Kind); }
    int32_t GetByteSize() const override { return static_cast<int32_t>(sizeof(Derived)); }
    void CopyFrom(const StreamInfo& other, bool keepIds) override
    {
        const auto* source = dynamic_cast<const Derived*>(&other);
        if (source == nullptr || source == this)
        {
            return;
        }
        static_cast<Derived*>(this)->CopyFields(*source);
        CopySlots(*source, keepIds);
    }
    // A new info of the kind copied from this one.
    std::unique_ptr<Derived> Copy(bool keepIds) const
    {
        auto copy = std::make_unique<Derived>();
        copy->CopyFrom(*this, keepIds);
        return copy;
    }

protected:
    using SlottedStreamInfo::SlottedStreamInfo;
};

// The entity of the game world an actor stream designates.
struct ActorDesignation
{
    std::string ebpName;
    std::string squadName;
    std::string entityGroup;
    int32_t playerIndex = 0;
    int32_t element = -1;
    bool squadLeader = false;
    bool elementLeader = false;
};

// Reads the designation folder that is next: FOLD 'AREM' 1000 { DATA 'DATA' 1001: ebp, squad,
// group, int32 player, from version 1001 on int32 element, bool squad leader, bool element
// leader }.
ActorDesignation ReadActorDesignation(fs::Chunky& chunky);

// Slots: 0 transform, 1 "Animation", 2 "Visibility", 3 "Extra", 4 "Custom Animation".
// FOLD 'ActI' 2000 { DATA 'DATA' 1000: name, blueprint, bool remain, bool snap; FOLD 'AREM'
// 1000 { DATA 'DATA' 1001: ebp, squad, group, int32 player, int32 element, bool squad leader,
// bool element leader }; the five controllers }.
class ActorStreamInfo final : public KindStreamInfo<ActorStreamInfo, StreamKind::Actor>
{
public:
    ActorStreamInfo() : KindStreamInfo(5) {}
    static std::unique_ptr<ActorStreamInfo> CreateDefault(std::string_view name,
                                                          std::string_view blueprint);

    const char* GetName() const override { return name.c_str(); }
    void SetName(std::string_view text) override { name = text; }
    bool GetProperty(std::string_view key, std::string& out) const override;
    bool SetProperty(std::string_view key, std::string_view value) override;
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<ActorStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const ActorStreamInfo& other);

    std::string name;
    std::string blueprintName;
    bool remain = false;
    bool snap = false;
    ActorDesignation designation;
};

// Slots: 0 transform, 1 "Animation". FOLD 'AniI' 2000 { DATA 'DATA' 1000: int32 value, name,
// blueprint; the two controllers }.
class AnimationStreamInfo final : public KindStreamInfo<AnimationStreamInfo, StreamKind::Animation>
{
public:
    AnimationStreamInfo() : KindStreamInfo(2) {}
    static std::unique_ptr<AnimationStreamInfo> CreateDefault(std::string_view name,
                                                              std::string_view blueprint,
                                                              const Math::Matrix43f& initial);

    const char* GetName() const override { return name.c_str(); }
    void SetName(std::string_view text) override { name = text; }
    bool GetProperty(std::string_view key, std::string& out) const override;
    bool SetProperty(std::string_view key, std::string_view value) override;
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<AnimationStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const AnimationStreamInfo& other);

    int32_t value = 0;  // kept with the info; nothing here reads it
    std::string name;
    std::string blueprintName;
};

// Up to 24 properties, each an optional slot; the controllers are numbered densely.
// FOLD 'ATMO' 5000 { DATA 'DATA' 1001: uint32 count (24), count presence bools; the
// controllers of the filled slots }. Folders of versions 2000, 3000 and 4000 hold 16, 20 and
// 21 bools without a count.
class AtmosphereStreamInfo final
    : public KindStreamInfo<AtmosphereStreamInfo, StreamKind::Atmosphere>
{
public:
    static constexpr int32_t kPropertyCount = 24;

    AtmosphereStreamInfo() : KindStreamInfo(kPropertyCount, 0) {}

    // The filled slots.
    int32_t GetControllerCount() const override;
    // The index-th filled slot.
    const Controller* GetController(uint32_t index) const override;
    using StreamInfo::GetController;
    // The controller of property `index` (null when empty or out of range).
    const Controller* GetPropertyController(int32_t index) const;
    // The new controller's id; 0 when the slot is filled or `index` is out of range.
    int32_t AddOptionalController(int32_t index, int32_t id) override;
    // The removed controller's id; 0 when the slot was empty.
    int32_t RemoveOptionalController(int32_t index) override;
    const char* GetName() const override { return "Atmosphere"; }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<AtmosphereStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const AtmosphereStreamInfo&) {}

    static const SlotDesc& PropertyDesc(int32_t index);
};

// Slots: 0 transform, 1 "FoV", 2 "Near Clip Plane", 3 "Far Clip Plane", 4 to 7 the optional
// shadow distances. FOLD 'CamI' 2000 { DATA 'DATA' 2000: name, four bools (slots 4 to 7
// filled); slots 0 to 3; the filled slots of 4 to 7 }.
class CameraStreamInfo final : public KindStreamInfo<CameraStreamInfo, StreamKind::Camera>
{
public:
    static constexpr int32_t kSlotCount = 8;

    CameraStreamInfo() : KindStreamInfo(kSlotCount, 4) {}
    // `lookAt`: the transform is a position with a look-at rotation; else the default kinds.
    static std::unique_ptr<CameraStreamInfo> CreateDefault(std::string_view name,
                                                           bool lookAt = false);

    // Only slot 1 (the FoV) and only a float controller.
    bool SetController(uint32_t index, std::unique_ptr<Controller>&& c) override;
    // Slots 4 to 7: the slot index, or 8 when filled already or out of range.
    int32_t AddOptionalController(int32_t index, int32_t id) override;
    // The removed controller's id, or -1.
    int32_t RemoveOptionalController(int32_t index) override;
    const char* GetName() const override { return name.c_str(); }
    void SetName(std::string_view text) override { name = text; }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<CameraStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const CameraStreamInfo& other) { name = other.name; }

    static const SlotDesc& Slot(int32_t index);

    std::string name;
};

// Slot 0: "Camera" (cuts). FOLD 'CutI' 1000 { the controller }.
class CameraCutStreamInfo final : public KindStreamInfo<CameraCutStreamInfo, StreamKind::CameraCut>
{
public:
    CameraCutStreamInfo() : KindStreamInfo(1) {}
    static std::unique_ptr<CameraCutStreamInfo> CreateDefault();
    const char* GetName() const override { return "Camera Cut"; }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<CameraCutStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const CameraCutStreamInfo&) {}
};

// Slots: 0 "Colour" (fades), 1 "Texture" (cards). FOLD 'FadI' 1000 { the two controllers }.
class CameraFadeStreamInfo final
    : public KindStreamInfo<CameraFadeStreamInfo, StreamKind::CameraFade>
{
public:
    CameraFadeStreamInfo() : KindStreamInfo(2) {}
    static std::unique_ptr<CameraFadeStreamInfo> CreateDefault();
    const char* GetName() const override { return "Camera Fade"; }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<CameraFadeStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const CameraFadeStreamInfo&) {}
};

// Slots: 0 transform, 1 "Trigger", 2 "Visibility". FOLD 'EffI' 1000 { DATA 'DATA' 1000:
// effect name, name; the three controllers }.
class EffectStreamInfo final : public KindStreamInfo<EffectStreamInfo, StreamKind::Effect>
{
public:
    EffectStreamInfo() : KindStreamInfo(3) {}
    static std::unique_ptr<EffectStreamInfo> CreateDefault(std::string_view fxName,
                                                           std::string_view name);

    const char* GetName() const override { return name.c_str(); }
    void SetName(std::string_view text) override { name = text; }
    bool GetProperty(std::string_view key, std::string& out) const override;
    bool SetProperty(std::string_view key, std::string_view value) override;
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<EffectStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const EffectStreamInfo& other);

    std::string fxName;
    std::string name;
};

// Slot 0: the transform. FOLD 'LocI' 1000 { DATA 'DATA' 1000: name; the controller }.
class LocatorStreamInfo final : public KindStreamInfo<LocatorStreamInfo, StreamKind::Locator>
{
public:
    LocatorStreamInfo() : KindStreamInfo(1) {}
    static std::unique_ptr<LocatorStreamInfo> CreateDefault(std::string_view name);

    const char* GetName() const override { return name.c_str(); }
    void SetName(std::string_view text) override { name = text; }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<LocatorStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const LocatorStreamInfo& other) { name = other.name; }

    std::string name;
};

// Slots: 0 the movie events, 1 the opacity. FOLD 'MOVI' 1000 { DATA 'DATA' 1000: name, movie
// name; the filled slots' controllers }. Either slot may be empty.
class MovieStreamInfo final : public KindStreamInfo<MovieStreamInfo, StreamKind::Movie>
{
public:
    MovieStreamInfo() : KindStreamInfo(2, 0) {}
    // Both slots filled: an empty movie-event controller and an "Opacity" curve (0 to 1).
    static std::unique_ptr<MovieStreamInfo> CreateDefault(std::string_view name,
                                                          std::string_view movieName);

    const char* GetName() const override { return name.c_str(); }
    void SetName(std::string_view text) override { name = text; }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<MovieStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const MovieStreamInfo& other);

    std::string name;
    std::string movieName;
};

// Slot 0: "Sepia" (0 to 1). FOLD 'PstI' 1000 { the controller }.
class PostProcessStreamInfo final
    : public KindStreamInfo<PostProcessStreamInfo, StreamKind::PostProcess>
{
public:
    PostProcessStreamInfo() : KindStreamInfo(1) {}
    static std::unique_ptr<PostProcessStreamInfo> CreateDefault();
    const char* GetName() const override { return "Post Process"; }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<PostProcessStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const PostProcessStreamInfo&) {}
};

// Slots: 0 "Trigger", 1 "PointTrigger", 2 "Vesk", 3 "Explosion". FOLD 'SimI' 1000 { the four
// controllers }. A first controller of older trigger events (kind 7) is replaced by an empty
// "Trigger".
class SimTriggerStreamInfo final
    : public KindStreamInfo<SimTriggerStreamInfo, StreamKind::SimTrigger>
{
public:
    SimTriggerStreamInfo() : KindStreamInfo(4) {}
    static std::unique_ptr<SimTriggerStreamInfo> CreateDefault();
    const char* GetName() const override { return "Sim Trigger"; }
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<SimTriggerStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const SimTriggerStreamInfo&) {}
};

// Slots: 0 "Sound", 1 "Volume" (0 to 1). FOLD 'SouI' 1000 { DATA 'DATA' 1000: name, group,
// float fade in, float fade out; the two controllers }.
class SoundStreamInfo final : public KindStreamInfo<SoundStreamInfo, StreamKind::Sound>
{
public:
    SoundStreamInfo() : KindStreamInfo(2) {}
    static std::unique_ptr<SoundStreamInfo> CreateDefault(std::string_view groupName,
                                                          std::string_view name, float fadeIn,
                                                          float fadeOut);

    const char* GetName() const override { return name.c_str(); }
    void SetName(std::string_view text) override { name = text; }
    bool GetProperty(std::string_view key, std::string& out) const override;
    bool SetProperty(std::string_view key, std::string_view value) override;
    void Save(fs::Chunky& chunky) const override;
    static std::unique_ptr<SoundStreamInfo> Load(fs::Chunky& chunky);
    void CopyFields(const SoundStreamInfo& other);

    std::string name;
    std::string groupName;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
};
}  // namespace NIS
