#pragma once

#include "ui/presets/OverwriteOverlay.h"

#include <functional>

// The question before an import replaces packs of the same names, over the browser: Cancel
// imports only the others, Continue replaces. The first answer counts.
class OverwritePackComponent : public OverwriteOverlay
{
public:
    OverwritePackComponent (std::function<void()> onContinue, std::function<void()> onCancel);

    std::function<void()> onContinue, onCancel;
    bool answered = false;
};
