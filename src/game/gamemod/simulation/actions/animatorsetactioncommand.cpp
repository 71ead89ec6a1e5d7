/*
 * Pairs the handle StartAction returned for an entity with a pointer to that entity's animator, so
 * that the same action can be stopped later. Records come from the constructor, from members
 * joining the watched squad, or from a saved game. Update prunes those whose entity or animator is
 * gone, while Stop and the loss of the squad end the rest. The squad pointer is non-null just
 * while this object is attached as an observer, which lets the detaching code run more than once
 * without harm.
 */
#include "game/gamemod/simulation/actions/animatorsetactioncommand.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

// A squad target is both walked now and watched for later joins, whereas an entity target gets a
// single start and no watch. A target of another kind, or a squad that no longer resolves, leaves
// the command with no records.
AnimatorSetActionCommand::AnimatorSetActionCommand(const Target& owner, const Target& target,
                                                   dca::Key allyAction, dca::Key enemyAction)
    : ActionCommand(owner, target), m_allyAction(allyAction), m_enemyAction(enemyAction)
{
    if (target.GetKind() == Target::TK_Entity)
    {
        StartFor(*target.GetEntity());
    }
    else if (Squad* squad = target.GetKind() == Target::TK_Squad ? target.GetSquad() : nullptr)
    {
        squad->AttachObserver(this);
        m_observedSquad = squad;
        for (const Entity* member : GetSquadMembers(squad, false))
        {
            StartFor(*member);
        }
    }
}

// The tag picks a constructor that leaves the list empty and the squad unwatched, because the
// saved handles refer to actions that were started earlier and must not be started twice.
AnimatorSetActionCommand::AnimatorSetActionCommand(RestoreTag, const Target& owner,
                                                   const Target& target, dca::Key allyAction,
                                                   dca::Key enemyAction)
    : ActionCommand(owner, target), m_allyAction(allyAction), m_enemyAction(enemyAction)
{
}

std::unique_ptr<AnimatorSetActionCommand> AnimatorSetActionCommand::Restore(const Target& owner,
                                                                            const Target& target,
                                                                            dca::Key allyAction,
                                                                            dca::Key enemyAction,
                                                                            fs::Chunky& chunky)
{
    // More records than a squad has members: damaged data.
    static constexpr uint32_t kMaxSavedRecords = 4096;
    std::unique_ptr<AnimatorSetActionCommand> command(
        new AnimatorSetActionCommand(RestoreTag{}, owner, target, allyAction, enemyAction));
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const bool observing = in.ReadBool();
    Squad* squad = target.GetKind() == Target::TK_Squad ? target.GetSquad() : nullptr;
    // Without this test the attach at the end would go through a null squad.
    if (observing && squad == nullptr)
    {
        throw fs::Chunky::Exception("AnimatorSetActionCommand: watches a squad that is not there");
    }
    // The 9 is the size of one record as SaveState writes it: 4 bytes of id, 1 of flag and 4 of
    // handle.
    const uint32_t count =
        ReadSavedCount(chunky, 9, kMaxSavedRecords, "AnimatorSetActionCommand records");
    for (uint32_t i = 0; i < count; ++i)
    {
        Record record;
        record.entity = ConstEntityPointer::FromSavedID(in.ReadUInt32());
        const bool animated = in.ReadBool();
        // The handle is read whether or not the animator can be found, so that the stream stays
        // lined up for the next record.
        record.handle = in.ReadUInt32();
        const Entity* entity = record.entity.Get();
        if (ModActor* actor = animated && entity != nullptr ? ModActor::Of(*entity) : nullptr)
        {
            record.animator.reset(actor->GetAnimator());
        }
        // A record without an animator is still kept here; the next Update drops it without a stop
        // call.
        command->m_records.push_back(std::move(record));
    }
    // Attaching comes after the last read, so an exception part way through the records leaves
    // nothing registered with the squad.
    if (observing)
    {
        squad->AttachObserver(command.get());
        command->m_observedSquad = squad;
    }
    return command;
}

// The order of writes must match the reads in Restore. The two action keys are not written, since
// the caller of Restore supplies them.
void AnimatorSetActionCommand::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteBool(m_observedSquad != nullptr);
    out.WriteUInt32(static_cast<uint32_t>(m_records.size()));
    for (const Record& record : m_records)
    {
        out.WriteUInt32(record.entity.GetID());
        out.WriteBool(static_cast<bool>(record.animator));
        out.WriteUInt32(record.handle);
    }
}

// Detaching keeps the squad from calling a destroyed observer. No StopAction is sent from here, so
// Stop has to run first if the actions are to end.
AnimatorSetActionCommand::~AnimatorSetActionCommand()
{
    StopObservingSquad();
}

// Leaving a squad removes no record, so a member that leaves and rejoins while its record is held
// is found by id and not started again. An entity without an actor gets no record.
void AnimatorSetActionCommand::StartFor(const Entity& entity)
{
    const bool known =
        std::any_of(m_records.begin(), m_records.end(),
                    [&entity](const Record& r) { return r.entity.GetID() == entity.GetID(); });
    ModActor* actor = ModActor::Of(entity);
    if (known || actor == nullptr)
    {
        return;
    }
    const uint32_t handle = actor->StartAction(m_allyAction, m_enemyAction, 1, 0.0f);
    Record record;
    record.entity = ConstEntityPointer(&entity);
    record.animator.reset(actor->GetAnimator());
    record.handle = handle;
    m_records.push_back(std::move(record));
}

bool AnimatorSetActionCommand::Update()
{
    std::erase_if(m_records,
                  [](Record& record)
                  {
                      if (!record.animator)
                      {
                          return true;
                      }
                      // A dead entity counts as gone; one only despawned (held in a
                      // building, say) keeps its animation for when it comes out.
                      const Entity* entity = record.entity.Get();
                      if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive))
                      {
                          // The stop has to precede the removal, as the handle goes away with the
                          // record.
                          record.animator->StopAction(record.handle);
                          return true;
                      }
                      return false;
                  });
    return true;
}

// Detaching first means no joining member can add a record while the actions are being stopped. A
// second call finds no squad and an empty list.
void AnimatorSetActionCommand::Stop()
{
    StopObservingSquad();
    StopAll();
}

void AnimatorSetActionCommand::StopObservingSquad()
{
    if (m_observedSquad != nullptr)
    {
        m_observedSquad->DetachObserver(this);
        m_observedSquad = nullptr;
    }
}

void AnimatorSetActionCommand::StopAll()
{
    for (Record& record : m_records)
    {
        if (record.animator)
        {
            record.animator->StopAction(record.handle);
        }
    }
    m_records.clear();
}

// The pointer has to be given up during this callback, or the destructor would later detach from a
// squad that no longer exists.
void AnimatorSetActionCommand::SquadDestroy(Squad& squad)
{
    if (&squad == m_observedSquad)
    {
        StopObservingSquad();
        StopAll();
    }
}

void AnimatorSetActionCommand::SquadEntityAdd(Squad& squad, Entity& entity)
{
    if (&squad == m_observedSquad)
    {
        StartFor(entity);
    }
}

// While the squad still counts members, the one that left keeps both its action and its record.
void AnimatorSetActionCommand::SquadEntityRmv(Squad& squad, Entity&)
{
    if (&squad == m_observedSquad && squad.GetMemberCount() == 0)
    {
        StopObservingSquad();
        StopAll();
    }
}
