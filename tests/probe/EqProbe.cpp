#include "probe/Probe.h"
#include "fx/FXModelConfig.h"

#include <cstdio>
#include <iostream>
#include <vector>

// Reads cases "rate length v0 .. v9" from stdin (the ten EQ parameters' normalised values in
// table order). For each: defines the EQ, prepares it as the processor does (prepare, last values
// forgotten, every value applied), lets one second of silence settle the glides, then prints the
// impulse response of channel 0 on one line and the largest difference between the channels on
// the next.
QL_PROBE (eq_response)
{
    double rate = 0;
    int length = 0;
    while (std::cin >> rate >> length)
    {
        float values[10] {};
        for (auto& v : values)
            std::cin >> v;

        juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
        FXModel model (&fxOnOff);
        FXModelConfig config;
        config.fxModel = &model;
        config.getFXModel();
        auto& eq = *model.instances[0];
        for (size_t i = 0; i < 10; ++i)
            eq.parameterCallbacks[i].parameter->setValueNotifyingHost (values[i]);

        constexpr int blockSize = 512;
        juce::dsp::ProcessSpec spec { rate, blockSize, 2 };
        eq.prepare (spec);
        config.resetLastValues();
        model.restoreParametersToCurrentValues();

        juce::AudioBuffer<float> block (2, blockSize);
        for (int done = 0; done < static_cast<int> (rate); done += blockSize)
        {
            block.clear();
            eq.process (block);
        }

        float channelDifference = 0.0f;
        for (int done = 0; done < length; done += blockSize)
        {
            block.clear();
            if (done == 0)
            {
                block.setSample (0, 0, 1.0f);
                block.setSample (1, 0, 1.0f);
            }
            eq.process (block);
            for (int i = 0; i < blockSize && done + i < length; ++i)
            {
                std::printf ("%s%.9g", done + i == 0 ? "" : " ", block.getSample (0, i));
                channelDifference = std::max (channelDifference, std::abs (block.getSample (0, i) - block.getSample (1, i)));
            }
        }
        std::printf ("\n%.9g\n", channelDifference);
    }
    return 0;
}
