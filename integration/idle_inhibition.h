#pragma once

/// A hold on the system's idle actions (screen blanking, sleep), from a service of the session.
class IdleInhibition
{
public:
    virtual ~IdleInhibition() = default;

    /// Takes the hold unless it is held; false when no service granted it.
    virtual bool take() = 0;
    /// Lets the hold go, if one is held.
    virtual void release() = 0;
};
