#pragma once

// The cinematics panel ("cinematics", a child of the main menu): lists the cinematics the
// player may watch, from the data file "DATA:config\cinematics.lua", each its movie
// description and its localised title. Main thread.

#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"

class CinematicsPanel : public BaseForm
{
public:
    static constexpr const char* kFormId = "cinematics";

    struct Entry
    {
        std::string description;  // "movies:<video>.lua"
        std::u16string title;
    };

    // No entries until the clip is loaded.
    explicit CinematicsPanel(SFMovie* movie);
    ~CinematicsPanel() override;

    // Reads the list and sends it to the movie ("Receive_CreateCinematicsList").
    void Initialize(const ChildRequest& request) override;

    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
