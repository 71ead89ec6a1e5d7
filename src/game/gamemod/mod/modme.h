#pragma once

// The mission editor's handle on the game mod. Its presence is what tells the world and the
// alliances that the editor is attached; a match always runs without one, so in play
// ModME::Instance() is null. It owns the prioritiser that says which terrain material wins
// where materials meet. Main thread.

#include <memory>
#include <string_view>

class ModME
{
public:
    // Which terrain material wins where materials meet.
    class MaterialPrioritizer
    {
    public:
        virtual ~MaterialPrioritizer() = default;
        // 0 to 255; higher wins.
        virtual int GetPriority(std::string_view materialName) const = 0;
    };

    explicit ModME(std::unique_ptr<MaterialPrioritizer> prioritizer);
    virtual ~ModME();
    ModME(const ModME&) = delete;
    ModME& operator=(const ModME&) = delete;

    // The attached editor object; null in play.
    static ModME* Instance();

    const MaterialPrioritizer& GetMaterialPrioritizer() const { return *m_prioritizer; }

private:
    std::unique_ptr<MaterialPrioritizer> m_prioritizer;
};

// Attaches a ModME with the game's material prioritiser (replacing one attached before),
// builds the blueprint index's world-object list and switches persistent splats off; true on
// success. Only the mission editor mode calls it.
bool AttachModME();
// Deletes the attached ModME; nothing when none is attached.
void DetachModME();
