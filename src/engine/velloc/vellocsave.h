#pragma once

// Loading Lua files into a state, and saving a state's tables as Lua text or into chunks.
//
// Loading runs the file's text in the state's globals. Precompiled chunks are refused in both
// modes. Mode::Data is for tables (settings, profiles, configuration, game data): the file
// runs in an environment where os, io, debug, package, require, module, dofile, loadfile,
// load, loadstring, getfenv, setfenv and newproxy are absent and _G is that environment (its
// assignments still go to the globals), under an instruction limit and a memory limit, so a
// crafted file can neither reach the user's files or processes nor hang or exhaust the
// program. Mode::Script is for scripts whose job is to run (scenario, setup, console, exec
// scripts): the state's globals as they are, no limits.
//
// Saving writes the globals that hold saveable values (booleans, numbers, strings and tables
// of them; the state's built-in libraries and every function are left out) in a fixed key
// order, so the same tables always give the same text and bytes. A table that contains
// itself cannot be saved.
//
// Errors are kept in Velloc::GetLastError and go to the state's alert handler.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/chunky.h"
#include "engine/velloc/velloc.h"

class VellocSave
{
public:
    enum class Mode
    {
        Data,
        Script,
    };

    static constexpr uint64_t kDataInstructionLimit = 20'000'000;
    static constexpr size_t kDataMemoryLimit = 64u << 20;  // bytes a data file may add
    // The data chunk of a saved table.
    static constexpr fs::ChunkId kChunkId = fs::ChunkId("LUAT");
    static constexpr uint32_t kChunkVersion = 1;

    // Loading Lua text: from an aliased or disk path, a stream, or memory.
    static bool LoadLua(Velloc& state, const char* path, Mode mode = Mode::Data);
    static bool LoadLua(Velloc& state, fs::ByteStream& stream, const char* chunkName,
                        Mode mode = Mode::Data);
    static bool LoadLuaText(Velloc& state, std::string_view text, const char* chunkName,
                            Mode mode = Mode::Data);

    // Saving the globals as Lua text ("name = value" lines). The path form writes a
    // temporary file and renames it over the old one.
    static bool SaveLua(Velloc& state, const char* path);
    static bool SaveLua(Velloc& state, fs::ByteStream& stream);
    static bool SaveLuaText(Velloc& state, std::string& out);

    // Chunks: the saveable globals, or the table at a stack index, as one data chunk; loading
    // sets the globals, or pushes the table. A malformed chunk changes nothing.
    static bool SaveGlobals(Velloc& state, fs::Chunky& chunky);
    static bool LoadGlobals(Velloc& state, fs::Chunky& chunky);
    static bool SaveTable(Velloc& state, int index, fs::Chunky& chunky);
    static bool LoadTable(Velloc& state, fs::Chunky& chunky);
};
