/*
 * Only destruction does real work here: the factory deletes effect wrappers handed to it, while
 * creating and loading yield null and saving is refused.
 */
#include "game/viz/fxfactory.h"

#include "game/viz/fxvizobject.h"

Viz::Object* FXFactory::CreateObject(const char* /*path*/, int32_t /*id*/, int32_t /*flags*/,
                                     void* /*userData*/)
{
    return nullptr;
}

void FXFactory::DestroyObject(Viz::Object* object)
{
    // Any other kind of object casts to null, and deleting null does nothing.
    delete dynamic_cast<FXVizObject*>(object);
}

fs::ChunkId FXFactory::GetChunkId() const
{
    return fs::ChunkId();
}

Viz::Object* FXFactory::LoadObject(fs::Chunky& /*chunky*/, int32_t /*id*/)
{
    return nullptr;
}

void FXFactory::SaveObject(fs::Chunky& /*chunky*/, Viz::Object* /*object*/) {}

bool FXFactory::CanSave() const
{
    return false;
}
