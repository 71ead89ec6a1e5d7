/*
 * Lets scripts play sounds through a fixed set of slots shared by the whole process. The
 * slot-based play functions go through Play, which numbers the call, picks a slot and lets a small
 * callback start the sound in that slot's container; the number is the handle a script later gives
 * to Stop. Music, volume and precache calls go straight to the sound engine and use no slot.
 * Ambient lists are loaded from a Lua data file and played through the same slots, so they compete
 * with script sounds for them.
 */
#include "game/gameengine/luasoundlib.h"

#include <array>

#include <lua.hpp>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/debug/trace.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/vellocsave.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr int32_t kPriority = 3;
constexpr int32_t kStopAtOnce = 1;
// Volume changes from scripts are all made under this one owner name, so a later call for a group
// speaks for the same owner as the earlier one.
constexpr const char* kVolumeOwner = "LUA";

// A handle of 0 means there is nothing for Stop to find. When a sound ends by itself the handle
// stays, so a nonzero handle does not prove that the slot is still playing.
struct Slot
{
    murmel::PooledHandle container;
    uint32_t handle = 0;
};

// The counter holds the last handle given out and doubles as the play count, failed attempts
// included.
struct Sounds
{
    std::array<Slot, LuaSoundLib::kSlotCount> slots;
    uint32_t counter = 0;
};

Sounds& State()
{
    static Sounds sounds;
    return sounds;
}

// Takes the first slot with no container or an inactive one. When all are busy the front slot is
// always the one given up, so under constant load the later slots keep their sounds and the front
// one is cut off again and again.
Slot& PickSlot()
{
    Sounds& s = State();
    for (Slot& slot : s.slots)
    {
        if (slot.container == nullptr || !slot.container->active())
        {
            return slot;
        }
    }
    // Every slot plays: the first one's sound stops before the slot takes the new one.
    Slot& first = s.slots.front();
    murmel::free(first.container, kStopAtOnce);
    // Forgets the old handle, so a script that still holds it can't stop the sound about to take
    // the slot.
    first.handle = 0;
    return first;
}

// The handle is taken before the attempt and returned even on failure. With the counter at 7 the
// call returns 8; if the sound does not start, 8 is stored in no slot, Stop(8) finds nothing, and
// the play count is 8 all the same.
template <typename PlayFunction>
uint32_t Play(const char* name, const char* failure, PlayFunction&& play)
{
    Sounds& s = State();
    const uint32_t handle = ++s.counter;
    Slot& slot = PickSlot();
    // The callback receives the slot's container by reference, so the engine fills in the very
    // handle that Stop later frees.
    if (play(slot.container))
    {
        slot.handle = handle;
    }
    else
    {
        dbTracef("VESK -- warning: %s unable to play sound file '%s'!", failure,
                 name != nullptr ? name : "");
    }
    return handle;
}

// The position is read once and passed as plain coordinates, so the sound stays where it started
// and does not follow the entity.
uint32_t LuaPlay3D(const char* name, const Entity* entity)
{
    const Math::Vector3f& p = entity->GetPosition();
    return LuaSoundLib::PlayAt(name, p.x, p.y, p.z, false);
}

uint32_t LuaPlayAtLocation(const char* name, Math::Vector3f position)
{
    return LuaSoundLib::PlayAt(name, position.x, position.y, position.z, false);
}

uint32_t LuaPlay2D(const char* name)
{
    return LuaSoundLib::Play2D(name);
}

uint32_t LuaPlayStreamed(const char* name)
{
    return LuaSoundLib::PlayStreamed(name);
}

// Calls Play directly, not PlayAt, so that a failure is traced under this function's own name.
uint32_t LuaPlayStreamed3D(const char* name, const Entity* entity)
{
    const Math::Vector3f& p = entity->GetPosition();
    const murmel::Vector3 at{p.x, p.y, p.z};
    return Play(name, "Sound_PlayStreamed3D",
                [&](murmel::PooledHandle& c)
                { return murmel::playStreamed(name, at, c, kPriority); });
}

uint32_t LuaPlayStreamedAtLocation(const char* name, Math::Vector3f position)
{
    return LuaSoundLib::PlayAt(name, position.x, position.y, position.z, true);
}

void LuaStop(uint32_t handle)
{
    LuaSoundLib::Stop(handle);
}

// Music has no slot and no handle. Stop and StopAllScriptSounds therefore leave it alone, and only
// LuaStopMusic ends it from a script.
void LuaPlayMusic(const char* name, float fadeIn, float fadeOut)
{
    murmel::playMusic(name, fadeIn, fadeOut);
}

void LuaQueueMusic(const char* name, float fadeIn, float fadeOut)
{
    murmel::queueMusic(name, fadeIn, fadeOut);
}

void LuaStopMusic(float fadeIn, float fadeOut)
{
    murmel::stopMusic(fadeIn, fadeOut);
}

void LuaContainerDebug()
{
    murmel::setContainerDebug(!murmel::containerDebug());
}

// Without a volume manager the request is dropped, not kept for later. The last argument is passed
// on as each group's function gives it: true for effects, music and speech, false for master,
// ambiences and weapons.
void SetVolume(const char* group, float volume, float fade, bool final)
{
    if (murmel::Singleton<murmel::VolumeManager>::valid())
    {
        murmel::Singleton<murmel::VolumeManager>::instance().set(kVolumeOwner, group, volume, fade,
                                                                 final);
    }
}

void LuaVolumeMaster(float volume, float fade)
{
    SetVolume(murmel::VolumeManager::kMaster, volume, fade, false);
}
void LuaVolumeSfx(float volume, float fade)
{
    SetVolume(murmel::VolumeManager::kSfx, volume, fade, true);
}
void LuaVolumeMusic(float volume, float fade)
{
    SetVolume(murmel::VolumeManager::kMusic, volume, fade, true);
}
void LuaVolumeSpeech(float volume, float fade)
{
    SetVolume(murmel::VolumeManager::kSpeech, volume, fade, true);
}
void LuaVolumeAmbiences(float volume, float fade)
{
    SetVolume("Ambiences", volume, fade, false);
}
void LuaVolumeWeapons(float volume, float fade)
{
    SetVolume("Weapons", volume, fade, false);
}

void LuaPreCacheSound(const char* name)
{
    murmel::precache(name);
}
}  // namespace

LuaSoundLib& LuaSoundLib::Instance()
{
    static LuaSoundLib library;
    return library;
}

LuaSoundLib::LuaSoundLib()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaSoundLib::~LuaSoundLib()
{
    LuaLibMan::RemLibrary(kName, this);
}

// The binding objects are stored for the state so that Unregister can release them together.
// Releasing them stops no sound; that is left to StopAllScriptSounds or Reset.
bool LuaSoundLib::Register(Velloc& state)
{
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Sound_Play3D", &LuaPlay3D);
    bind("Sound_PlayAtLocation", &LuaPlayAtLocation);
    bind("Sound_Play2D", &LuaPlay2D);
    bind("Sound_PlayStreamed", &LuaPlayStreamed);
    bind("Sound_PlayStreamed3D", &LuaPlayStreamed3D);
    bind("Sound_PlayStreamedAtLocation", &LuaPlayStreamedAtLocation);
    bind("Sound_Stop", &LuaStop);
    bind("Sound_PlayMusic", &LuaPlayMusic);
    bind("Sound_QueueMusic", &LuaQueueMusic);
    bind("Sound_StopMusic", &LuaStopMusic);
    bind("Sound_ContainerDebug", &LuaContainerDebug);
    bind("Sound_SetVolume_Master", &LuaVolumeMaster);
    bind("Sound_SetVolume_SFX", &LuaVolumeSfx);
    bind("Sound_SetVolume_Music", &LuaVolumeMusic);
    bind("Sound_SetVolume_Speech", &LuaVolumeSpeech);
    bind("Sound_SetVolume_Ambiences", &LuaVolumeAmbiences);
    bind("Sound_SetVolume_Weapons", &LuaVolumeWeapons);
    bind("Sound_PreCacheSound", &LuaPreCacheSound);
    return true;
}

bool LuaSoundLib::Unregister(Velloc& state)
{
    ClearLuaBindingObj(state);
    return true;
}

uint32_t LuaSoundLib::Play2D(const char* name)
{
    return Play(name, "Sound_Play3D",
                [&](murmel::PooledHandle& c) { return murmel::play(name, c, kPriority); });
}

// The streamed flag chooses both the engine call and the name used in the warning; slot and handle
// are dealt with in the same way.
uint32_t LuaSoundLib::PlayAt(const char* name, float x, float y, float z, bool streamed)
{
    const murmel::Vector3 at{x, y, z};
    if (streamed)
    {
        return Play(name, "Sound_PlayStreamed",
                    [&](murmel::PooledHandle& c)
                    { return murmel::playStreamed(name, at, c, kPriority); });
    }
    return Play(name, "Sound_Play3D",
                [&](murmel::PooledHandle& c) { return murmel::play(name, at, c, kPriority); });
}

uint32_t LuaSoundLib::PlayStreamed(const char* name)
{
    return Play(name, "Sound_PlayStreamed",
                [&](murmel::PooledHandle& c) { return murmel::playStreamed(name, c, kPriority); });
}

void LuaSoundLib::Stop(uint32_t handle)
{
    // Unused slots hold 0, so without this test Stop(0) would match the first of them and free its
    // container.
    if (handle == 0)
    {
        return;
    }
    for (Slot& slot : State().slots)
    {
        if (slot.handle == handle)
        {
            murmel::free(slot.container, kStopAtOnce);
            slot.handle = 0;
            return;
        }
    }
}

void LuaSoundLib::StopAllScriptSounds()
{
    // Covers ambient sounds too, since they sit in the same slots. Music is not touched.
    for (Slot& slot : State().slots)
    {
        if (slot.container != nullptr && slot.handle != 0)
        {
            murmel::free(slot.container, kStopAtOnce);
            slot.handle = 0;
        }
    }
}

uint32_t LuaSoundLib::GetPlayCount()
{
    return State().counter;
}

// An index past the last slot answers 0, the same as a slot without a handle.
uint32_t LuaSoundLib::GetSlotHandle(size_t slot)
{
    return slot < kSlotCount ? State().slots[slot].handle : 0;
}

bool LuaSoundLib::IsSlotActive(size_t slot)
{
    return slot < kSlotCount && State().slots[slot].container != nullptr &&
           State().slots[slot].container->active();
}

void LuaSoundLib::Reset()
{
    // Sounds are stopped while the slots still hold their containers and handles. Afterwards the
    // counter starts again, so the next handle is 1 and handles from before the reset must no
    // longer be used.
    StopAllScriptSounds();
    State() = Sounds{};
}

// Returns false only when the file can't be read; the list is then empty. A file without an
// AmbientAudio table counts as read and gives an empty list with true.
bool LuaSoundLib::LoadAmbientAudio(const std::string& path, std::vector<AmbientSound>& list)
{
    // Has to come before the clear, which would throw away the handles needed to stop the old
    // sounds.
    StopAmbientAudio(list);
    list.clear();
    // The file runs in a temporary state of its own, so its globals never mix with those of the
    // game's scripts.
    Velloc state("ambientaudio");
    if (!VellocSave::LoadLua(state, path.c_str(), VellocSave::Mode::Data))
    {
        dbTracef("SOUND -- ambient audio '%s' not read", path.c_str());
        return false;
    }
    if (state.GetType("AmbientAudio") != LUA_TTABLE || !state.PushTable("AmbientAudio"))
    {
        return true;
    }
    for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        if (it.GetType() != LUA_TSTRING)
        {
            continue;  // not a sound name
        }
        it.PushValue();
        size_t length = 0;
        const char* text = lua_tolstring(state.GetState(), -1, &length);
        // The text is copied, in lower case, before the pop: Lua may collect the string once it
        // has left the stack. "Wind" becomes "wind".
        std::string name =
            base::ToLowerAscii(std::string_view(text != nullptr ? text : "", length));
        // Removes the value pushed above, so each round leaves the stack as the iterator had it.
        lua_pop(state.GetState(), 1);
        murmel::precache(name.c_str());
        // Handle 0 marks the sound as loaded but not started; PlayAmbientAudio fills it in.
        list.push_back(AmbientSound{std::move(name), 0});
    }
    state.PopTable();
    return true;
}

// Overwrites each handle without stopping what it named, so call StopAmbientAudio before playing a
// list again. A list longer than the free slots pushes out sounds in the front slot, possibly its
// own earlier ones.
void LuaSoundLib::PlayAmbientAudio(std::vector<AmbientSound>& list)
{
    for (AmbientSound& sound : list)
    {
        if (!sound.name.empty())
        {
            sound.handle = Play2D(sound.name.c_str());
        }
    }
}

// Clearing the handles makes a second call harmless. If a sound has lost its slot to another in
// the meantime, Stop finds no match and the newer sound plays on.
void LuaSoundLib::StopAmbientAudio(std::vector<AmbientSound>& list)
{
    for (AmbientSound& sound : list)
    {
        if (sound.handle != 0)
        {
            Stop(sound.handle);
        }
        sound.handle = 0;
    }
}
