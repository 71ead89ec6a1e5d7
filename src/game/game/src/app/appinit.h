#pragma once

// The start-up steps of the application's initialisation lists, each made by a factory as an
// InitList::Entry. Main thread.

#include <memory>
#include <string>

#include "engine/util/filepathlogger.h"
#include "game/game/src/app/initlistentry.h"

namespace AppInit
{
// In the log folder.
inline constexpr const char* kTraceFileName = "trace.txt";
inline constexpr const char* kWarningsLogName = "warnings.txt";
inline constexpr const char* kFileLoggerListener = "app listener";
// The mod started when neither the switch "modname" nor the user setting "currentmod" names
// one.
inline constexpr const char* kDefaultMod = "AFL2";

// "Core Systems": the application configuration, the user folders and their aliases, the
// trace log, the warnings log and, in the developer mode (read at Load), the developer trace
// files. Unload writes -1 under the script console window keys, closes the logs, removes the
// aliases, saves the user settings and destroys the configuration.
std::unique_ptr<InitList::Entry> InitCoreSystems(const bool* developerMode);

// "MOD & Filesystem": the game data under "DATA" from the engine settings, the localiser
// (stamping mode with "loc_stamp") and the locale's string table "GameAssets/Locale/<locale>",
// and the choice of the mod. Unload undoes them.
std::unique_ptr<InitList::Entry> InitModAndFilesystem();
// The mod "MOD & Filesystem" chose; "" while it is not loaded.
const std::string& GetSelectedModName();

// "FileLogger": with the switch "filelog", a file logger in the slot with its four lists,
// listening to the file layer as "app listener". Always succeeds.
std::unique_ptr<InitList::Entry> InitFileLogger(std::unique_ptr<FilePathLogger>* slot);
}  // namespace AppInit
