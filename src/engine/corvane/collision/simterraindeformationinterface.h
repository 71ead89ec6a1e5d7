#pragma once

// Who hears of the deformations applied to a world's terrain (the cover map, the game mod).
// Observers are told in registration order; the terrain does not own them.

#include <cstddef>
#include <cstdint>
#include <vector>

class SimTerrainDeformationInterface
{
public:
    class DeformationObserver
    {
    public:
        virtual ~DeformationObserver() = default;
        // A deformation was applied; `id` numbers the applications of the world.
        virtual void OnDeformationApplied(int32_t id) = 0;
        // An applied deformation was undone.
        virtual void OnDeformationUndone(int32_t id) = 0;
    };

    // A second registration of one observer is ignored; unregistering an unknown one does
    // nothing.
    void RegisterObserver(DeformationObserver* observer);
    void UnregisterObserver(DeformationObserver* observer);
    void NotifyApplied(int32_t id) const;
    void NotifyUndone(int32_t id) const;
    size_t GetObserverCount() const { return m_observers.size(); }

private:
    std::vector<DeformationObserver*> m_observers;
};
