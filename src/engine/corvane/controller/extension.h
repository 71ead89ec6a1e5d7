#pragma once

// A runtime extension of an entity or a squad: one piece of its state and behaviour (health,
// combat, movement...) with a fixed numeric id. The controller keeps its extensions in id
// order, delivers events to them in that order and writes their sync tokens in that order.
// Every hook does nothing by default; overrides call the base first.

#include <cstdint>
#include <string>

#include "engine/math/vector.h"
#include "engine/util/recycledblocks.h"

class CRCBlock;
class Entity;
class WorldCommand;
struct SimEvent;

namespace fs
{
class Chunky;
}

class Extension
{
public:
    // The creation flags of the extension bases.
    enum CreationFlags : uint32_t
    {
        EXTF_None = 0,
        EXTF_ExecuteAtStart = 0x1,  // the step's execution is on from the start
        EXTF_StartDisabled = 0x2,   // added disabled (QI does not answer it, no events)
    };

    explicit Extension(uint32_t creationFlags);
    virtual ~Extension();
    // Made and destroyed every few frames: its blocks are recycled.
    AFL2_RECYCLED_ALLOCATION
    Extension(const Extension&) = delete;
    Extension& operator=(const Extension&) = delete;

    virtual int32_t GetExtensionID() const = 0;
    virtual void OnEvent(const SimEvent& event);
    // True when the extension handled the command.
    virtual bool PerformCommand(const WorldCommand& command);
    // The command id this extension offers for a right-click on the entity or position; 0 none.
    virtual uint32_t DefaultCommand(const Entity* entity, const Math::Vector3f& position) const;
    // The base writes "ExtensionID"; a derived extension then writes a section named "Type: "
    // and its class name.
    virtual void GetSyncToken(CRCBlock& block) const;
    virtual const char* GetName() const = 0;
    virtual std::string GetDebugString() const;

    // Saved state, inside the controller's chunk of this extension; nothing by default. The
    // loader gets the version the saver gave (GetSaveVersion) and refuses what it does not know.
    virtual uint32_t GetSaveVersion() const;
    virtual void SaveExt(fs::Chunky& chunky) const;
    virtual bool LoadExt(fs::Chunky& chunky, uint32_t version);

    uint32_t GetCreationFlags() const { return m_creationFlags; }

protected:
    // The value the base writes as "ExtensionID": a derived writer that writes its token as one
    // named run (synccheck.h) begins the run with it.
    int32_t GetTokenID() const { return m_tokenID != kIdNotTaken ? m_tokenID : GetExtensionID(); }

private:
    friend class ControllerBase;

    // The id the token writes: GetExtensionID as the controller took it when the extension
    // joined it (kIdNotTaken before), so the token's line costs no virtual call.
    static constexpr int32_t kIdNotTaken = INT32_MIN;

    uint32_t m_creationFlags;
    int32_t m_tokenID = kIdNotTaken;
};
