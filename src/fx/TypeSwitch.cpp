/*
 * Implements a switch's two audio-thread steps: resetting it at prepare, and turning a setter's
 * request into a pending type and a fade towards 0.
 */
#include "fx/TypeSwitch.h"

#include "platform/Approx.h"

#include <cmath>

void TypeSwitch::prepare (double sampleRate, double seconds) noexcept
{
    fade.reset (static_cast<int> (std::floor (sampleRate * seconds)));
    fade.setCurrentAndTargetValue (1.0f);
    request.store (-1);
    switching = false;
    pending = 0;
}

void TypeSwitch::takeRequest() noexcept
{
    // Reading and clearing in one step means each request starts at most one fade.
    const auto type = request.exchange (-1);
    if (type == -1)
        return;

    pending = type;
    switching = true;
    QuenloftCore::setTargetIfChanged (fade, 0.0f);
}
