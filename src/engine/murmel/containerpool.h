#pragma once

// Sounds played in a named volume group: a caller that steers a group's level under its own
// volume layer (the cinematics under the owner "NIS") takes its sounds from the pool, plays
// them, reads their play cursors and hands them back. A sound's data is the wave file
// "<wavPath><name>.wav" of the library's set-up record; a sound without such a file plays on
// the virtual clock alone (nothing heard, its cursor moved by the library's updates), as every
// sound does while the driver has no device. Exists while the audio library runs
// (Singleton<ContainerPool>). Main thread only.

#include <cstddef>
#include <cstdint>

#include "engine/murmel/listener.h"
#include "engine/murmel/pooledcontainer.h"

namespace murmel
{
class ContainerPool
{
public:
    // Starts the sound `name` in the volume group `group`, at `position` (2-D when null), in
    // `handle` (made when empty, reused otherwise: an earlier sound in it stops at once). The
    // sound is heard at its volume times the group's effective level (VolumeManager). False,
    // with a trace, while the library does not run, for an empty name or group, or when the
    // sound's wave file is refused.
    bool play(const char* name, const char* group, PooledHandle& handle,
              const Vector3* position = nullptr);
    // Stops the handle's sound (as PooledContainer::stop: method 2 fades a heard sound out)
    // and empties the handle; an empty handle does nothing.
    void release(PooledHandle& handle, int32_t stopMethod);
    // Loads the sound's wave file ahead of its first play; false when the name is empty or its
    // file is refused, true for a sound without a file.
    bool precache(const char* name);
    // Sounds that still play (from the pool or the library's other play calls).
    size_t playingCount() const;
};
}  // namespace murmel
