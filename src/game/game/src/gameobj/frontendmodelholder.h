#pragma once

// The 3D model of a front-end form (army painter, hero selection, inventory, campaign
// screens): loads a model by file name through the visualisation, observes its visual, and
// hands it back for release when cleared. The remaining fields belong to the forms. Main
// thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/random.h"
#include "game/gamemodui/uigroups.h"

class FrontEndModelHolder
{
public:
    static constexpr size_t kNameCapacity = 255;  // characters of a model's file name
    static constexpr uint32_t kRandomSeed = 4;

    // The visualisation's object creation and its deferred release.
    class Visuals
    {
    public:
        virtual ~Visuals() = default;
        // The visual of a model made with the identity transform; null when it cannot be made.
        virtual Visual* CreateObject(const std::string& name) = 0;
        virtual void QueueObjectUpdate(Visual* visual) = 0;
    };

    // The visualisation the holders use; null: no model can be made.
    static void SetVisuals(Visuals* visuals);

    explicit FrontEndModelHolder(void* owner);
    ~FrontEndModelHolder();
    FrontEndModelHolder(const FrontEndModelHolder&) = delete;
    FrontEndModelHolder& operator=(const FrontEndModelHolder&) = delete;

    // Clears, then makes the model; false, and the holder stays empty, when it cannot be made.
    // A name longer than kNameCapacity is kept cut to that length.
    bool Load(const std::string& name);
    void Clear();

    void* GetOwner() const { return m_owner; }
    const std::string& GetName() const { return m_name; }
    Visual* GetVisual() const { return m_observer.Get(); }

    // Kept by the forms that use the holder
    int32_t values[2] = {0, 0};
    float amount = 0.0f;
    std::vector<uint32_t> firstList;
    std::vector<uint32_t> secondList;
    Random random{kRandomSeed};
    bool flag = false;
    std::shared_ptr<void> formData;  // released first by the destructor

private:
    void* m_owner;
    std::string m_name;
    VisualPointerObs m_observer;
};
