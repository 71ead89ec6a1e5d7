/*
 * Wraps separate pieces of set-up as steps for a load list. Each factory defines a class local to
 * itself and hands it back as an InitList::Entry, so callers can reach it only through that
 * interface. Making a step does none of its work; that waits until Load is called. The mod and
 * pre-display steps carry an argument from factory to Load, while the others keep no state and act
 * on what global functions give them.
 */
#include "game/game/src/gameobj/gameobjloader.h"

#include <utility>

#include "engine/debug/trace.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "game/gameengine/siminterfaceimp.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/viz/minimapblipset.h"
#include "shared/fx/fxmanager.h"
#include "shared/renderanim/shadowmapsettings.h"

namespace GameObjLoader
{
std::unique_ptr<InitList::Entry> LoaderMiniMapManager()
{
    class GOLMiniMapManager final : public InitList::Entry
    {
    public:
        InitList::LoadResult Load() override
        {
            return CreateMiniMapBlipSet() ? InitList::Done : InitList::Failed;
        }
        void Unload() override {}
    };
    return std::make_unique<GOLMiniMapManager>();
}

std::unique_ptr<InitList::Entry> LoaderFXTexturePack()
{
    class GOLFXTexturePacker final : public InitList::Entry
    {
    public:
        InitList::LoadResult Load() override
        {
            FXManager* effects = FXManager::Instance();
            // Tested before use because the call below goes through this pointer.
            if (effects == nullptr)
            {
                return InitList::Failed;
            }
            effects->CreateTexturePack();
            return InitList::Done;
        }
        void Unload() override {}
    };
    return std::make_unique<GOLFXTexturePacker>();
}

std::unique_ptr<InitList::Entry> LoaderResetShadowSettings()
{
    class Loader final : public InitList::Entry
    {
    public:
        InitList::LoadResult Load() override
        {
            GetShadowMapSettings()->ResetSettings();
            return InitList::Done;
        }
        void Unload() override {}
    };
    return std::make_unique<Loader>();
}

std::unique_ptr<InitList::Entry> LoaderSoundInitialization()
{
    class GOLWSounds final : public InitList::Entry
    {
    public:
        InitList::LoadResult Load() override
        {
            if (murmel::initialized())
            {
                murmel::muteAllSounds(false);
                murmel::pauseAllSounds(false);
            }
            return InitList::Done;
        }
        void Unload() override {}
    };
    return std::make_unique<GOLWSounds>();
}

std::unique_ptr<InitList::Entry> LoaderMod(SimInterfaceImp* simulation)
{
    class GOLMod final : public InitList::Entry
    {
    public:
        // Only the pointer is stored, with no ownership taken, so the simulation interface has to
        // stay alive until Load has run.
        explicit GOLMod(SimInterfaceImp* simulation) : m_simulation(simulation) {}
        InitList::LoadResult Load() override
        {
            // Nothing is read back from this call, so the step reports Done whatever happens
            // inside it.
            ModSetup::StartMod(m_simulation, false);
            return InitList::Done;
        }
        void Unload() override {}

    private:
        SimInterfaceImp* m_simulation;
    };
    return std::make_unique<GOLMod>(simulation);
}

std::unique_ptr<InitList::Entry> LoaderPreDisplay(std::function<void()> preDisplay)
{
    class GOLPreDisplay final : public InitList::Entry
    {
    public:
        explicit GOLPreDisplay(std::function<void()> pass) : m_pass(std::move(pass)) {}
        InitList::LoadResult Load() override
        {
            // Calling an empty std::function throws std::bad_function_call, so a step made without
            // a pass skips the call and still reports Done.
            if (m_pass)
            {
                m_pass();
            }
            return InitList::Done;
        }
        void Unload() override {}

    private:
        // Kept after Load, so whatever the callable captured lives as long as this step, and a
        // second Load would run it again.
        std::function<void()> m_pass;
    };
    return std::make_unique<GOLPreDisplay>(std::move(preDisplay));
}
}  // namespace GameObjLoader
