#pragma once

#include "engine/WaveformData.h"
#include "params/MPF.h"
#include "ui/lookandfeel/SliderLookAndFeels.h"
#include "ui/sample/GrainVisualizer.h"
#include "ui/theme/SourceInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class GrainReceiver;
class Parameters;

// The software display of the loaded samples, shown while OpenGL is off: each sample's level
// outline as 100 rounded bars (one sample centred on the middle line; with two, sample 1 above it
// and sample 2 below), a position marker per sample bound to its position parameter, and the live
// grains drawn over them by the two grain views. The layout switches between one and two samples
// in resized(), on the count of waveformData2.
//
// Message thread only.
class Waveform : public juce::Component
{
public:
    Waveform (SourceInfo& sourceInfo, GrainReceiver& grainReceiver, QuenloftCore::MPF& position1,
              QuenloftCore::MPF& position2, Parameters* parameters);
    ~Waveform() override;

    // The 100-value reduction of a slot's 350 levels, sampled at i x count / 100 with linear
    // interpolation. Data without values gives empty data.
    static QuenloftCore::WaveformData cleanWaveformData (QuenloftCore::WaveformData data);

    // Level 0..1 of a bar value: -60 dB and below 0, 0 dB and above 1; a negative or NaN value
    // counts as full.
    static float barLevel (float value) noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    // Mode 1: waveformData1 centred; 2: waveformData1 above the middle line; 3: waveformData2
    // below it.
    void paintWaveform (juce::Graphics& g, int mode);

    QuenloftCore::WaveformData waveformData1;
    QuenloftCore::WaveformData waveformData2;
    GrainVisualizer grainView1;
    GrainVisualizer grainView2;
    SourceInfo& sourceInfo;
    GrainPositionLookAndFeel positionLookAndFeel;
    Parameters* parameters;
    juce::Slider positionSlider1;
    juce::Slider positionSlider2;
    juce::SliderParameterAttachment positionAttachment1;
    juce::SliderParameterAttachment positionAttachment2;

private:
    void setPositionFrom (const juce::MouseEvent& e);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Waveform)
};
