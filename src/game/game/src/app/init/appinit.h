#pragma once

// The start-up steps of the application's initialisation lists, each made by a factory as an
// InitList::Entry (a few are entries over two functions). Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/systemtests.h"
#include "engine/util/filepathlogger.h"
#include "game/game/src/app/initlist/initlistentry.h"
#include "game/gameengine/ui/inputhandlerstack.h"

class AppProfileObserver;
class ContentManager;

namespace AppInit
{
// In the log folder.
inline constexpr const char* kTraceFileName = "trace.txt";
inline constexpr const char* kWarningsLogName = "warnings.txt";
inline constexpr const char* kFileLoggerListener = "app listener";
// The mod started when neither the switch "modname" nor the user setting "currentmod" names
// one.
inline constexpr const char* kDefaultMod = "AFL2";
inline constexpr const char* kWindowTitle = "Ashfall II";
inline constexpr const char* kSettingsPath = "settings:configuration.lua";
inline constexpr const char* kVantorArchive = "VantorOnline\\Archives\\VantorOnline.sga";
inline constexpr const char* kVantorFolder = "VantorOnline\\Data\\";
inline constexpr const char* kVantorSourceName = "hd vantor online";
inline constexpr const char* kBadWordsFile = "data:config\\onlineconfig\\badwords.lua";
inline constexpr const char* kCursorListFile = "DATA:UI/cursor/cursorlist.lua";

// The process's arguments as the entry routine received them (the executable first), for the
// network manager. The pointers point into `values`.
struct ProcessArguments
{
    std::vector<std::string> values;
    std::vector<const char*> pointers;
    std::string commandLine;  // the values joined by blanks
};
void SetProcessArguments(int argc, const char* const* argv);
const ProcessArguments& GetProcessArguments();

// List "GlobalInit"

// "Core Systems": the application configuration, the user folders and their aliases, the
// trace log, the warnings log and, in the developer mode (read at Load), the developer trace
// files. Unload writes -1 under the script console window keys, closes the logs, removes the
// aliases, saves the user settings and destroys the configuration.
std::unique_ptr<InitList::Entry> InitCoreSystems(const bool* developerMode);
// "MOD & Filesystem": the game data under "DATA" from the engine settings, the localiser
// (stamping mode with "loc_stamp") and the locale's string table "GameAssets/Locale/<locale>",
// the mod's start-up and the choice of the mod. Unload undoes them.
std::unique_ptr<InitList::Entry> InitModAndFilesystem();
// The mod "MOD & Filesystem" chose; "" while it is not loaded.
const std::string& GetSelectedModName();
// "Init Tessar": the job scheduler, unless multithreading is off.
std::unique_ptr<InitList::Entry> InitTessar();
// "Render Window": the window title and, with "debugwindow", the logger's debug window.
std::unique_ptr<InitList::Entry> InitWindow();
const std::string& GetWindowTitle();
bool IsDebugWindowOpen();
// "Scene": the scene list of the visualisation layer.
std::unique_ptr<InitList::Entry> InitScene();
// "FileLogger": with the switch "filelog", a file logger in the slot with its four lists,
// listening to the file layer as "app listener". Always succeeds.
std::unique_ptr<InitList::Entry> InitFileLogger(std::unique_ptr<FilePathLogger>* slot);
// "Unique Check": the single-instance check under the application's GUID.
std::unique_ptr<InitList::Entry> InitUniqueCheck(const char* applicationGuid);
// "Parental Control": the rating check.
std::unique_ptr<InitList::Entry> InitParentalControl();
// "App Lua": the global Lua state and the application's global libraries.
void LoadAppLua(bool developerMode);
void UnloadAppLua(bool developerMode);
// "Profile Manager": the player profiles with the application's observer, and the
// survival-mode manager.
std::unique_ptr<InitList::Entry> InitProfileManager(AppProfileObserver* observer);
// "System Config": the settings store, the UI data store and the content catalog (a catalog
// that does not load is a fatal stop).
std::unique_ptr<InitList::Entry> InitSystemConfig(ContentManager* contentManager);
// "Vantor Online Data": the online data archive and its folder under "DATA".
std::unique_ptr<InitList::Entry> InitVantorOnlineData();
// "NetworkGlobal": the network manager with its channel, listener and chat filter, the quick
// match's tuning from the content catalog, and the achievements.
std::unique_ptr<InitList::Entry> InitNetworkGlobal(const ContentManager* contentManager);

// List "LoadDevicesInit"

// "System Tests": the memory test and the page-file test.
std::unique_ptr<InitList::Entry> InitSysTests();
// The test on given figures: false, after the message box, when the machine fails.
bool RunSystemTests(const Plat::SystemTests::MemoryFigures& figures);
// "Load/Save Config Settings": the settings store loads and saves the settings file.
std::unique_ptr<InitList::Entry> LoadSaveConfigSettings(const char* path);
// "Command DB": the animator command database.
std::unique_ptr<InitList::Entry> InitCommandBPDatabase();
// "Network": the Steam overlay's notifications at the top right.
std::unique_ptr<InitList::Entry> InitNetwork();
// "Havok": the physics layer, started for "Data:"; done when it runs, failed otherwise.
std::unique_ptr<InitList::Entry> InitHavok();
// "Render Anim": the render-animation resource loaders.
std::unique_ptr<InitList::Entry> InitRenderAnim();
// "Inventory": the resource inventory.
std::unique_ptr<InitList::Entry> InitInventory();
// "UI System": the Flash UI layer and the input handlers "App" (the application's input
// handler) and "Scaleform".
std::unique_ptr<InitList::Entry> InitUI(InputHandlerStack::Handler appHandler,
                                        const std::string* locale);
// "Debug Render": the debug-render proxy.
std::unique_ptr<InitList::Entry> InitDebugRender();
// "Fonts": the font database over "Data:Font".
std::unique_ptr<InitList::Entry> InitFonts();
// "Cursor": the cursor manager.
std::unique_ptr<InitList::Entry> InitCursor();
// "Special FX": the effects manager over "Data:ART\FX\"; fails when the fallback effect
// "badfx_empty" does not load ("FX Manager -- unable to load 'BADFX' - aborting!").
std::unique_ptr<InitList::Entry> InitFX();
// "Debug Console": the developer console with the engine settings' "consoleKey" and
// "consoleFont"; without them the program runs without a console.
std::unique_ptr<InitList::Entry> InitConsole();
// "Movie Manager".
std::unique_ptr<InitList::Entry> InitMovieManager();
// "Sound": the audio set-up; `scenarioFolder` gives the current scenario's folder.
std::unique_ptr<InitList::Entry> InitSoundSystem(std::function<std::string()> scenarioFolder);
// "Camera Settings": the camera manager.
std::unique_ptr<InitList::Entry> InitCamera();
// "SimVis": the simulation visuals and their Lua library.
std::unique_ptr<InitList::Entry> InitSimVis();

// List "ModLoadInit"

// "World Manager"
void LoadWorldManager();
void UnloadWorldManager();
// "Cursors": the cursor list into the cursor manager.
std::unique_ptr<InitList::Entry> InitModCursors();
// The cursor list's reload: every listed cursor loaded again, so that changed pictures show
// and a cursor whose picture has gone is no longer known.
void ReloadModCursors();
// "TeamColour Manager".
std::unique_ptr<InitList::Entry> InitTeamColourManager();
}  // namespace AppInit
