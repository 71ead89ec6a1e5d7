#pragma once

// The cinematics panel ("cinematics", a child of the main menu): lists the cinematics the
// player may watch, from the data file "DATA:config\cinematics.lua", each its movie
// description and its localised title, and plays the chosen one over the whole screen in the
// front end's full-screen display (panel slot 16). While it plays the menu music stops, the
// "ANIMATIC" volume group is lowered and the form manager's layer is hidden; the end of the
// movie (or a skip) gives all three back. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"

class FullScreenDisplayPanel;

class CinematicsPanel : public BaseForm
{
public:
    static constexpr const char* kFormId = "cinematics";
    // The volume group lowered while a cinematic plays, and the owner of that level.
    static constexpr const char* kVolumeGroup = "ANIMATIC";
    static constexpr const char* kVolumeOwner = "Cinematics";
    // The movie layer hidden while a cinematic plays (the form manager's).
    static constexpr int32_t kHiddenLayer = 2;

    struct Entry
    {
        std::string description;  // "movies:<video>.lua", as the display loads it
        std::u16string title;
    };

    // No entries until the clip is loaded.
    explicit CinematicsPanel(SFMovie* movie);
    // Frees the list; a cinematic of this panel still playing no longer calls it back.
    ~CinematicsPanel() override;

    // The show step: binds "OnClickPlayCinematic" and "OnClickCancel", reads the list and
    // sends it to the movie ("Receive_CreateCinematicsList").
    void Initialize(const ChildRequest& request) override;

    // "<position>" in the list, as atoi reads it (a text that is no number reads 0): plays
    // that entry's movie. A position outside the list, no full-screen display or a movie
    // that does not load change nothing.
    void OnClickPlayCinematic(const char* args);
    // Closes the panel (front-end sound 2, the clip hidden).
    void OnClickCancel(const char* args);
    // The display's end of the movie (its end or a skip): the display hidden, the volume group
    // back to 1 over 1 s, the menu music again and the form manager's layer shown.
    void OnCinematicFinished(int32_t reason);

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    // In place of the list read from the file.
    void SetEntries(std::vector<Entry> entries) { m_entries = std::move(entries); }
    // A cinematic of this panel plays.
    bool IsPlaying() const { return m_playing; }

private:
    std::vector<Entry> m_entries;
    bool m_playing = false;  // the display holds our finished callback
};
