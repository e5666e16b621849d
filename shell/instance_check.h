#pragma once

/// One game per user: whether another game already runs.
class InstanceCheck
{
public:
    virtual ~InstanceCheck() = default;

    /// True when another game of this user already runs; it has been asked to come to the
    /// front. False makes this game the one that runs.
    virtual bool previousInstanceRunning() = 0;
};
