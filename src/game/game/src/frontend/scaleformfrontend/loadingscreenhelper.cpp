/*
 * Builds the front end's load list and runs it a slice at a time. The constructor registers five
 * entries, choosing between fresh and keep variants for the two mod steps; Step preloads the list
 * once and then returns whatever its Load reports. The static steps answer Done or Failed, and the
 * mod steps also ask the application to quit when they fail. The destructor unloads the list.
 */
#include "game/game/src/frontend/scaleformfrontend/loadingscreenhelper.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/initlist/initlistresourceentry.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/gamemod/mod/modsetup.h"

namespace FEHelpers
{
namespace
{
// The computer name as the name of a first profile: at most 16 characters, within the
// profile-name limit. The name is personal data and never traced.
constexpr size_t kComputerNameLength = std::min<size_t>(16, PlayerProfile::kMaxNameLength);

using FunctionEntry = InitList::EntryLoadResultFunction;
using PrecacheEntry =
    InitList::EntryTemplate<InitList::EntryLoadVoid<std::function<void()>>, InitList::NoUnload>;

std::u16string GetComputerName()
{
    // The buffer is zeroed and its last byte is withheld from gethostname, so the name stays
    // terminated even when it is cut off.
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
    {
        return u"Player";
    }
    std::u16string wide = base::Utf8ToUtf16(name);
    // The cut counts UTF-16 units after the conversion, not bytes of the host name; a shorter name
    // keeps its length because of the min.
    wide.resize(std::min(wide.size(), kComputerNameLength));
    return wide;
}
}  // namespace

LoadingScreenHelper::LoadingScreenHelper(std::function<void()> precache, bool keepModSetup)
    : m_list("Front-End Load")
{
    m_list.Register(std::make_unique<FunctionEntry>(keepModSetup ? &ModInitKeep : &ModInit,
                                                    InitList::NoUnload{}),
                    "Mod Init", 1.0f);
    m_list.Register(std::make_unique<FunctionEntry>(keepModSetup ? &ModSetupKeep : &ModSetupCreate,
                                                    InitList::NoUnload{}),
                    "Mod Setup/Create", 1.0f);
    // Inside the class the name PlayerProfile means the static step, which hides the profile class
    // of the same name used above.
    m_list.Register(std::make_unique<FunctionEntry>(&PlayerProfile, InitList::NoUnload{}),
                    "Player Profile", 1.0f);
    m_list.Register(std::make_unique<PrecacheEntry>(InitList::LoadVoid(std::move(precache)),
                                                    InitList::NoUnload{}),
                    "Precache front end graphics", 1.0f);
    m_list.Register(std::make_unique<InitList::EntryLoadResources>(), "Load Resources", 1.0f);
}

LoadingScreenHelper::~LoadingScreenHelper()
{
    m_list.Unload();
}

InitList::LoadResult LoadingScreenHelper::Step()
{
    if (!m_preloaded)
    {
        // Set before the call, so PreLoad runs at most once, on the first step, whatever the later
        // steps return.
        m_preloaded = true;
        m_list.PreLoad();
    }
    return m_list.Load();
}

InitList::LoadResult LoadingScreenHelper::ModInit()
{
    GameApp* app = GameApp::Instance();
    // A missing application fails the step as a failed load does, but then there is nothing to ask
    // to quit.
    if (app == nullptr || !app->LoadMod())
    {
        dbTracef("FE -- Failed to init MOD!");
        if (app != nullptr)
        {
            app->Quit(GameApp::kExitModFailed);
        }
        return InitList::Failed;
    }
    return InitList::Done;
}

InitList::LoadResult LoadingScreenHelper::ModSetupCreate()
{
    ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr || !setup->Reset())
    {
        dbTracef("FE -- failed SetupCreate");
        if (GameApp* app = GameApp::Instance())
        {
            app->Quit(GameApp::kExitModSetupFailed);
        }
        return InitList::Failed;
    }
    return InitList::Done;
}

InitList::LoadResult LoadingScreenHelper::ModInitKeep()
{
    const GameApp* app = GameApp::Instance();
    // Falls back to the full load when no mod is loaded, so asking to keep the mod is harmless on
    // a first start.
    if (app != nullptr && app->IsModLoaded())
    {
        return InitList::Done;
    }
    return ModInit();
}

InitList::LoadResult LoadingScreenHelper::ModSetupKeep()
{
    // An existing set-up is left without a Reset, which would lose the match's players; only a
    // missing one goes through ModSetupCreate, where it fails.
    if (ModSetup::Instance() == nullptr)
    {
        return ModSetupCreate();
    }
    return InitList::Done;
}

InitList::LoadResult LoadingScreenHelper::PlayerProfile()
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    if (profiles == nullptr)
    {
        dbTracef("SFE -- failed to create 'UIFE' profile.");
        return InitList::Failed;
    }
    if (profiles->HasCurrentProfile())
    {
        return InitList::Done;
    }
    // Creation is tried only at a count of 0. Either way a profile exists at index 0 when the name
    // is read below.
    if (profiles->GetProfileCount() == 0 && !profiles->CreateProfile(GetComputerName()))
    {
        dbTracef("SFE -- failed to create 'UIFE' profile.");
        return InitList::Failed;
    }
    profiles->SetCurrentProfile(profiles->GetProfileName(0));
    return InitList::Done;
}
}  // namespace FEHelpers
