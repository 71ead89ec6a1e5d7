#pragma once

// The factory of animator visuals, registered with Viz::Manager under the prefix "Art": it
// makes an AnimatorVisual for an art name ("art/troops/soldier"), clones and destroys them,
// and saves each one in a data chunk "ANIM" of the world's presentation folder.
//
// "ANIM" version 1, in order: the art name (string, at most kMaxNameLength bytes), the handle
// id (u32), the transform (12 floats: X, Y, Z axis rows, then the translation), the half
// extents (3 floats), persist (bool), visible (bool), the variables (u32 count, then per
// variable its name as a string and its value as a float) and the states (u32 count, then per
// state the machine's name and the value's name, as strings); variables and states are
// written in the order of their names. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/filesystem/chunky.h"
#include "engine/math/matrix.h"
#include "game/viz/vizfactory.h"

class AnimatorVisual;
namespace Viz
{
class Object;
}

class AnimatorVisualFactory final : public Viz::Factory
{
public:
    static constexpr const char* kPrefix = "Art";
    static constexpr fs::ChunkId kChunkId = fs::ChunkId("ANIM");
    static constexpr uint32_t kChunkVersion = 1;
    static constexpr size_t kMaxNameLength = 260;

    // Whether the factory makes a visual of that name: a path whose first part is "art" (any
    // case, either separator) followed by at least one further part.
    static bool IsArtName(std::string_view name);

    // `userData` is the transform (a const Math::Matrix43f*; null: the identity); flags are
    // not used. Null for a name that is no art name.
    Viz::Object* CreateObject(const char* path, int32_t id, int32_t flags, void* userData) override;
    Viz::Object* CloneObject(Viz::Object* source, int32_t id, int32_t arg) override;
    Viz::Object* CloneObject(Viz::Object* source, int32_t id) override;
    // Deletes an animator visual; anything else is left alone.
    void DestroyObject(Viz::Object* object) override;

    fs::ChunkId GetChunkId() const override { return kChunkId; }
    // Throws fs::Chunky::Exception on a damaged chunk; null for a name that is no art name.
    Viz::Object* LoadObject(fs::Chunky& chunky, int32_t id) override;
    void SaveObject(fs::Chunky& chunky, Viz::Object* object) override;
    bool CanSave() const override { return true; }
    bool GetBlueprintName(Viz::Object* object, std::string& out) override;

private:
    // A new visual of the name at the transform, told the source's data when cloning.
    static AnimatorVisual* Make(std::string_view name, int32_t id,
                                const Math::Matrix43f& transform);
    // LoadObject's reading; a short value throws fs::ByteStream::Exception.
    static AnimatorVisual* ReadObject(fs::Chunky& chunky, int32_t id);
    static AnimatorVisual* Copy(const AnimatorVisual& source, int32_t id);
};
