#pragma once

// What a squad tells the objects that follow it: a member joined or left (after the squad's
// own controller heard it), and the squad is being destroyed.

class Entity;
class Squad;

class ISquadObserver
{
public:
    virtual void SquadDestroy(Squad& squad) = 0;
    virtual void SquadEntityAdd(Squad& squad, Entity& entity) = 0;
    virtual void SquadEntityRmv(Squad& squad, Entity& entity) = 0;

protected:
    ~ISquadObserver() = default;
};
