#pragma once

// What the match loader's steps "Vesk System" and "Vesk System Step 2" use to prepare the
// scenario's scripting state: the two lists of libraries registered into it, the rules by
// which the scenario's script files are found, and the checks that keep a script path (which
// may come from the command line, a peer's match description or a replay) inside
// "DATA:Maps\": relative, without "..", aliases, drives or absolute parts, and no longer than
// the 259 characters a path may have; a path that breaks a rule is refused, never cut.
//
// Script files: "<base>.vesk" (the script) and "<base>.vevt" (its events), then
// "<scenario path>_ID.vesk"; a missing file is skipped without a trace.

#include <optional>
#include <string>
#include <string_view>

class Velloc;
class Vesk;

namespace ScenarioScriptSetup
{
inline constexpr const char* kScriptExtension = "vesk";
inline constexpr const char* kEventExtension = "vevt";
inline constexpr const char* kMapsFolder = "DATA:Maps\\";
// The performance test's maps keep their scripts beside them too.
inline constexpr const char* kPerformanceTestMapsFolder =
    "DATA:Simulation\\Vesk\\PerformanceTest\\Maps\\";
inline constexpr size_t kMaxPathLength = 259;

void RegisterScenarioLibraries(Velloc& state);
void RegisterScenarioStepLibraries(Velloc& state);
void UnregisterScenarioLibraries(Velloc& state);

// "DATA:Maps\" + the option's value when it is a safe relative path; nothing otherwise.
std::optional<std::string> ScriptPathFromOption(std::string_view value);
// The scenario's path (it must lie under "DATA:Maps\" or the performance test's maps folder,
// compared without case) when the rest is a safe relative path; nothing otherwise.
std::optional<std::string> ScriptPathFromScenario(std::string_view path);
// A relative path of names separated by '\' or '/' without "..", '.', ':' or empty names.
bool IsSafeRelativePath(std::string_view path);

// Folder (drive and folder) and base (folder and file name without extension) of a path.
void SplitScriptPath(const std::string& path, std::string& base, std::string& folder);
// Loads "<base>.vesk" and "<base>.vevt" when they exist; false when one failed to run.
bool LoadScenarioScript(Vesk& vesk, const std::string& base, const std::string& folder);
// Loads "<path>_ID.vesk" when it exists; false when it failed to run.
bool LoadScenarioIdScript(Vesk& vesk, const std::string& path);
}  // namespace ScenarioScriptSetup
