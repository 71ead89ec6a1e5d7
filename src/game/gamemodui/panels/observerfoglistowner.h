#pragma once

// A panel that carries the observer's fog-of-war option list (the playback panel does), so the
// observer panel's binding can reach the list through the panel's movie. Main thread.

namespace ExtendedWidgets
{
class DropDownBox;
}

class ObserverFogListOwner
{
public:
    virtual ~ObserverFogListOwner() = default;
    // The list, owned by the panel; null when it has none.
    virtual ExtendedWidgets::DropDownBox* GetFogOptionList() = 0;
};
