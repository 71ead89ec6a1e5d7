#pragma once

// The command-line option store. Switches come from the command line and from the run-options
// file; a switch on the command line wins over the same switch in the file.
//
// Switch forms:
//   -name          the switch "name", no value
//   -name value    a following argument that does not begin with '-' or '+' is the value
//   +name value    the '+' belongs to the name ("+connect_lobby")
//   --name         keeps one dash in the name ("-nosessionthread")
// Names compare without regard to ASCII case. Bare words that are not a value are ignored.
// When a switch is given twice in one source, the later one wins.
//
// The run-options file uses the same syntax in whitespace-separated tokens over any number of
// lines; double quotes group text with spaces into one token (a quoted token is always a
// value, never a switch; an unclosed quote ends at the end of its line); a line whose first
// non-blank character is '#' is a comment.
//
// The store is filled on the main thread before other threads start; reading it is then safe
// from any thread.

namespace Plat::Options
{
// The process's arguments (argv[0] is the program and is skipped). main() calls this before
// Setup; it replaces an earlier command line.
void SetCommandLine(int argc, const char* const* argv);

// Reads the run-options file (relative to the working directory unless absolute). A missing
// file is not an error; an unreadable or oversized one is traced and ignored. Returns true.
bool Setup(const char* runOptionsFile);
// Drops the file's switches (the command line stays).
void Shutdown();

bool Exist(const char* name);
// The switch's value, "" when it has none, nullptr when it is absent. The text stays valid
// until the next SetCommandLine, Setup or Shutdown.
const char* Get(const char* name);
}  // namespace Plat::Options
