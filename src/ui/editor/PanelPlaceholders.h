#pragma once

// Stand-ins for the editor panels that are not built yet. Each has the real class's name and
// constructor and only the members the editor content and the editor touch; each paints a flat
// panel in theme colour 39. A panel's own implementation replaces its block here.

#include "engine/WaveformData.h"
#include "fx/FXModel.h"
#include "library/PresetBrowserModel.h"
#include "params/Envelope.h"
#include "params/Formula.h"
#include "params/MPF.h"
#include "params/Parameters.h"
#include "processor/OutputStages.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/SourceInfo.h"
#include "ui/widgets/TimerService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class DravikAudioProcessor;
class PopupHolder;
