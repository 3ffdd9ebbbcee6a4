#pragma once

// Told whenever the chain order or an effect toggle changes, so that it can lay its rows out again.
// Always called on the message thread.
class FXModelListener
{
public:
    virtual void updateOrdering() = 0;

protected:
    // Listeners are never deleted through this interface.
    ~FXModelListener() = default;
};
