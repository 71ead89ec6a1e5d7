#pragma once

// The developer trace files, kept only in the developer mode: one log file per message
// source in the log folder, "VESK-trace.txt" (scenario scripting), "AI-trace.txt"
// (computer-player AI), "Campaign-trace.txt" (campaign) and "Wargear-trace.txt" (wargear).
// Each source hands its trace texts to the one handler installed for it; the developer mode
// installs handlers that write each text as one line to the source's file.

enum class DeveloperTraceSource : int
{
    kVesk = 0,
    kAI,
    kCampaign,
    kWargear,
};
inline constexpr int kDeveloperTraceSourceCount = 4;

using DeveloperTraceHandler = void (*)(const char* text);

// The sources' side: install (null: none) and send. Thread-safe.
void SetDeveloperTraceHandler(DeveloperTraceSource source, DeveloperTraceHandler handler);
void DeveloperTrace(DeveloperTraceSource source, const char* text);

// The file name of a source ("AI-trace.txt").
const char* GetDeveloperTraceFileName(DeveloperTraceSource source);

// In the developer mode creates the four files and installs the four handlers; a file that
// cannot be created leaves its handler writing nothing. Outside it nothing happens.
void OpenDeveloperTraces(bool developerMode);
// Removes the handlers and closes the files, when they were opened.
void CloseDeveloperTraces();
