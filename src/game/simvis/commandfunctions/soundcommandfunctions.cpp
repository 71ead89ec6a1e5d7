/*
 * Starts a sound for an action command and ties it to a marker through a binding that takes over
 * the Murmel handle. Execute checks the gates, plays the sound, builds the binding and runs one
 * Update of zero time on it before the context receives it, so position, fade and controls are set
 * from the start. Later Updates move the sound and feed its controls until the container is no
 * longer active. Bindings live in slots of one process-wide pool behind a lock. Each of the two
 * commands keeps its database id in a global, where 0 means not registered.
 */
#include "game/simvis/commandfunctions/soundcommandfunctions.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/content.h"
#include "engine/debug/fatal.h"
#include "engine/math/matrix.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/dcakey.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace SimVis
{
namespace
{
constexpr int32_t kContentMessageType = 1;
constexpr int32_t kSoundContentType = 3;
// Update passes this when the sound has ended and Stop passes it too; the destructor uses the
// other method.
constexpr int32_t kStopAndFree = 1;
constexpr int32_t kFreeAtDestruction = 2;

murmel::Vector3 ToMurmel(const Math::Vector3f& v)
{
    return {v.x, v.y, v.z};
}

const char* TextOf(dca::Key key)
{
    // A key without text becomes "", so callers can test the first character and print the result
    // with %s without a null check.
    const char* text = dca::GetString(key);
    return text != nullptr ? text : "";
}

// The pool of SoundUpdate slots.
class Pool
{
public:
    // Gives back raw memory only and runs no SoundUpdate destructors. The alignment has to match
    // the one the blocks were allocated with.
    ~Pool()
    {
        for (void* block : m_blocks)
        {
            ::operator delete (block, std::align_val_t{alignof(Slot)});
        }
    }
    void* Take()
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        if (m_free == nullptr)
        {
            // Runs with the mutex held. If the allocation throws, the free list and the count are
            // unchanged.
            AddBlock();
        }
        Slot* slot = m_free;
        m_free = slot->next;
        ++m_inUse;
        return slot;
    }
    void Give(void* memory)
    {
        if (memory == nullptr)
        {
            return;
        }
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        auto* slot = static_cast<Slot*>(memory);
        // The link is written over the bytes of the former object, so its destructor must have
        // finished. The slot goes to the front and is the next one taken.
        slot->next = m_free;
        m_free = slot;
        --m_inUse;
    }
    size_t GetBlockCount()
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        return m_blocks.size();
    }
    size_t GetInUse()
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        return m_inUse;
    }

private:
    // A free slot holds the link to the next free one, a taken slot holds the object's bytes; the
    // list therefore needs no memory of its own. The union also gives each slot the stricter
    // alignment of the two.
    union Slot
    {
        Slot* next;
        alignas(SoundUpdate) unsigned char bytes[sizeof(SoundUpdate)];
    };
    void AddBlock()
    {
        void* memory = ::operator new (sizeof(Slot) * SoundUpdatePool::kSlotsPerBlock,
                                       std::align_val_t{alignof(Slot)});
        m_blocks.push_back(memory);
        auto* slots = static_cast<Slot*>(memory);
        // Links from the last slot to the first, so a new block is handed out in rising address
        // order: slots[511] is linked first and ends the list, slots[0] becomes its head.
        for (size_t i = SoundUpdatePool::kSlotsPerBlock; i > 0; --i)
        {
            slots[i - 1].next = m_free;
            m_free = &slots[i - 1];
        }
    }

    Plat::RecursiveMutex m_mutex;  // guards everything below
    std::vector<void*> m_blocks;
    Slot* m_free = nullptr;
    size_t m_inUse = 0;
};

Pool& ThePool()
{
    static Pool pool;  // made on first use, freed at exit
    return pool;
}

// Relaxed order is enough, as the number is only a count and no other data is published through
// it.
std::atomic<uint64_t> g_soundsStarted{0};
int32_t g_markerId = 0;
int32_t g_soundId = 0;
constexpr const char* kMarkerCommand = "marker_remember";
constexpr const char* kSoundCommand = "sound_attach";
}  // namespace

// The pool

namespace SoundUpdatePool
{
size_t GetBlockCount()
{
    return ThePool().GetBlockCount();
}

size_t GetSlotsInUse()
{
    return ThePool().GetInUse();
}
}  // namespace SoundUpdatePool

// The binding

void* SoundUpdate::operator new(size_t size)
{
    // A slot has room for exactly one SoundUpdate, so a request of another size must not reach the
    // pool.
    if (size != sizeof(SoundUpdate))
    {
        dbFatalf("SoundUpdate slot of a wrong size [%u]", static_cast<unsigned>(size));
    }
    return ThePool().Take();
}

void SoundUpdate::operator delete(void* slot)
{
    ThePool().Give(slot);
}

// The last position begins at the place where the sound was started, so a first Update with an
// unmoved marker gives a velocity of zero.
SoundUpdate::SoundUpdate(int32_t marker, murmel::PooledHandle container,
                         const Math::Vector3f& position, int32_t contactId)
    : m_marker(marker),
      m_lastPosition(position),
      m_container(std::move(container)),
      m_contactId(contactId)
{
}

SoundUpdate::~SoundUpdate()
{
    murmel::free(m_container, kFreeAtDestruction);
    m_container.reset();
}

// The return value tells the owner whether to keep the binding. It stays true for a playing sound
// even when nothing could be updated.
bool SoundUpdate::Update(dca::Context& context, float dt)
{
    if (m_container == nullptr || !m_container->active())
    {
        murmel::free(m_container, kStopAndFree);
        return false;
    }
    auto* animator = dynamic_cast<AnimatorDCAContext*>(&context);
    AnimatorVisual* visual = animator != nullptr ? animator->GetVisual() : nullptr;
    // Without an animator visual the sound plays on where it was started, with its controls unfed.
    if (visual == nullptr)
    {
        return true;
    }
    Math::Matrix43f marker;
    // When the marker has no transform, position, orientation and velocity keep their last values,
    // while the fade and the controls below still run.
    if (animator->GetMarkerTransform(m_marker, marker))
    {
        static const dca::Key kVelocity = dca::GetKey("Velocity");
        const Math::Vector3f position = marker.Row(3);
        m_container->setPosition(ToMurmel(position));
        m_container->setOrientation(ToMurmel(marker.Row(1)), ToMurmel(marker.Row(2)));
        const Math::Vector3f moved = position - m_lastPosition;
        const float distance = Math::Length(moved);
        // The direction comes from the marker's movement, the speed from the variable. Moved (3,
        // 0, 4) is 5 long; with "Velocity" 10 the factor is 2 and the result (6, 0, 8), which is
        // 10 long. The time step plays no part, and the test avoids dividing by zero for a marker
        // at rest.
        const Math::Vector3f velocity = distance > 0.0f
                                            ? moved * (visual->GetVariable(kVelocity) / distance)
                                            : Math::Vector3f{};
        m_lastPosition = position;
        m_container->setVelocity(ToMurmel(velocity));
    }
    // 0 fully seen .. 1 fully hidden, over five seconds; a frame of no time jumps.
    if (animator->IsVisible())
    {
        // A step of 0.5 seconds changes the fade by 0.1, so 0.05 would become -0.05 and is held at
        // 0.
        m_fade -= dt * kFadePerSecond;
        if (m_fade < 0.0f || dt == 0.0f)
        {
            m_fade = 0.0f;
        }
    }
    else
    {
        // The jump at zero time matters for Execute's first Update: a sound that starts out of
        // sight begins at 1 instead of being heard while it fades.
        m_fade += dt * kFadePerSecond;
        if (m_fade > 1.0f || dt == 0.0f)
        {
            m_fade = 1.0f;
        }
    }
    // Id 0 stands for no contact. The channel is looked up again in each Update, so once it is
    // gone the controls fall back to the visual's variables.
    const bool contact = m_contactId != 0 && animator->FindChannel(m_contactId) >= 0;
    ResolveControls();
    murmel::ControlSource* source = m_container->controlSource();
    for (size_t i = 0; i < m_controls.size(); ++i)
    {
        const Control& control = m_controls[i];
        float value = 0.0f;
        switch (control.source)
        {
            case Control::Fade:
                value = m_fade;
                break;
            // The enum value less one is the channel's value index: Scrape 1 reads 0, Impact 2
            // reads 1 and Mass 3 reads 2. Reordering the enum would feed the wrong values.
            case Control::Scrape:
            case Control::Impact:
            case Control::Mass:
                // Without an open channel these read the visual's variables of their names.
                value = contact ? animator->GetChannelValue(
                                      m_contactId, static_cast<int32_t>(control.source) - 1)
                                : visual->GetVariable(control.variable);
                break;
            case Control::Variable:
                value = visual->GetVariable(control.variable);
                break;
        }
        // The index is the control's place in the blueprint, which holds because ResolveControls
        // adds exactly one entry per name in that order.
        source->setData(i, value);
    }
    return true;
}

void SoundUpdate::ResolveControls()
{
    if (m_controlsResolved)
    {
        return;
    }
    // Set before the loop, so a sound without controls is not resolved again either.
    m_controlsResolved = true;
    struct Named
    {
        const char* name;
        Control::Source source;
    };
    static constexpr Named kNamed[] = {{"sound_fow", Control::Fade},
                                       {"scrape_velocity", Control::Scrape},
                                       {"impact_impulse", Control::Impact},
                                       {"contact_mass", Control::Mass}};
    for (const std::string& name : m_container->blueprint().controls)
    {
        Control control;
        // Kept for the named controls as well, since the contact ones read this variable when no
        // channel is open. A name outside the table stays a plain Variable.
        control.variable = dca::GetKey(name);
        for (const Named& named : kNamed)
        {
            if (name == named.name)
            {
                control.source = named.source;
            }
        }
        m_controls.push_back(control);
    }
}

// Leaves the handle and the binding in place; the next Update returns false if the container is
// inactive by then.
void SoundUpdate::Stop()
{
    if (m_container != nullptr)
    {
        m_container->stop(kStopAndFree);
    }
}

// "sound_attach"

const char* SoundPlayFunction::GetParameterName(int32_t index) const
{
    switch (index)
    {
        case 0:
            return "patch";
        case 1:
            return "marker";
        default:
            dbFatalf("Invalid parameter index [%d] for 'sound_play'", index);
            return "";
    }
}

bool SoundPlayFunction::Precache(const dca::ActionCommand& command, const char* source)
{
    const char* owner = source != nullptr ? source : "";
    const char* commandName = command.GetName();
    // A command without arguments is reported like one with an empty patch. The marker argument is
    // not checked here.
    const char* sound = command.arguments.empty() ? "" : TextOf(command.arguments[0].value);
    if (sound[0] == '\0')
    {
        dbContent::LogMessage(kContentMessageType, kSoundContentType, commandName,
                              "Animator <%s> has an empty audio hook-up - this is REALLY BAD!",
                              owner);
        return false;
    }
    if (!murmel::precache(sound))
    {
        dbContent::LogMessage(kContentMessageType, kSoundContentType, commandName,
                              "Animator <%s> has a bad audio hook-up <%s> - this is REALLY BAD!",
                              owner, sound);
        return false;
    }
    return true;
}

void SoundPlayFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                                dca::Context& context, dca::Data* /*data*/)
{
    if (!context.IsAudible() || m_suppressed || murmel::soundsPaused())
    {
        return;
    }
    const char* sound = TextOf(dca::GetArgumentKey(call, 0));
    const int32_t marker = context.FindMarker(TextOf(dca::GetArgumentKey(call, 1)));
    // The result of the transform call is not tested; if the context leaves the matrix untouched,
    // the sound starts at the origin with the identity's orientation.
    Math::Matrix43f at = Math::Matrix43f::Identity();
    context.GetMarkerTransform(marker, at);
    const Math::Vector3f position = at.Row(3);
    murmel::PooledHandle handle;
    if (!murmel::play(sound, ToMurmel(position), handle, 1) || handle == nullptr)
    {
        return;
    }
    // Counted as soon as the sound plays, whether or not its binding is attached afterwards.
    g_soundsStarted.fetch_add(1, std::memory_order_relaxed);
    handle->setOrientation(ToMurmel(at.Row(1)), ToMurmel(at.Row(2)));
    int32_t contactId = 0;
    if (auto* animator = dynamic_cast<AnimatorDCAContext*>(&context))
    {
        animator->LastOpened(contactId);
    }
    // Has to be read before the next line moves the handle into the binding and leaves this one
    // empty.
    const bool looping = handle->blueprint().looping;
    auto* binding = new SoundUpdate(marker, std::move(handle), position, contactId);
    // The binding still belongs to this function here, so a sound that is already over is cleaned
    // up by deleting it.
    if (!binding->Update(context, 0.0f))
    {
        delete binding;
        return;
    }
    // A looping sound needs an instance that lasts until it is stopped.
    if (!context.AttachUpdateBinding(binding, looping))
    {
        dbContent::LogMessage(kContentMessageType, kSoundContentType, call.command->GetName(),
                              "Failed to bind sound [%s]. Looping [%s].", sound,
                              looping ? "true" : "false");
    }
}

// "marker_remember"

const char* MarkerRememberFunction::GetParameterName(int32_t index) const
{
    switch (index)
    {
        case 0:
            return "remember";
        case 1:
            return "marker";
        default:
            dbFatalf("Invalid parameter index in marker_remember::GetParameterName()");
            return "";
    }
}

void MarkerRememberFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                                     dca::Context& context, dca::Data* /*data*/)
{
    auto* animator = dynamic_cast<AnimatorDCAContext*>(&context);
    AnimatorVisual* visual = animator != nullptr ? animator->GetVisual() : nullptr;
    ra::RenderModelInstance* primary = visual != nullptr ? visual->GetPrimary() : nullptr;
    if (primary == nullptr)
    {
        return;
    }
    const int32_t handle = primary->FindMarker(TextOf(dca::GetArgumentKey(call, 1)));
    const char* alias = TextOf(dca::GetArgumentKey(call, 0));
    // An unknown marker or an empty second name leaves the model's aliases as they are.
    if (handle != -1 && alias[0] != '\0')
    {
        primary->SetMarkerAlias(alias, handle);
    }
}

uint64_t GetSoundAttachCount()
{
    return g_soundsStarted.load(std::memory_order_relaxed);
}

// Registration

namespace
{
// Takes over the function: it goes to the database, or is deleted when there is none.
bool RegisterKept(const char* name, dca::CommandFunction* function, int32_t& id)
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        delete function;
        return false;
    }
    // Drops the earlier registration under the kept id before that id is overwritten, as it could
    // not be removed afterwards.
    if (id != 0)
    {
        database->UnregisterFunction(name, id);
    }
    id = database->RegisterFunction(name, function);
    return true;
}

// The id is cleared even without a database, so a second call does nothing and a later
// registration starts afresh.
void UnregisterKept(const char* name, int32_t& id)
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database != nullptr && id != 0)
    {
        database->UnregisterFunction(name, id);
    }
    id = 0;
}
}  // namespace

bool RegisterMarkerCommandFunction()
{
    return RegisterKept(kMarkerCommand, new MarkerRememberFunction(), g_markerId);
}

bool RegisterSoundCommandFunction()
{
    return RegisterKept(kSoundCommand, new SoundPlayFunction(), g_soundId);
}

void UnregisterMarkerCommandFunction()
{
    UnregisterKept(kMarkerCommand, g_markerId);
}

void UnregisterSoundCommandFunction()
{
    UnregisterKept(kSoundCommand, g_soundId);
}
}  // namespace SimVis
