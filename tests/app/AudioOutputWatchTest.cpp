#include "app/AudioOutputWatch.h"

#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Device types of the tests' own: nothing here reaches an audio server or a sound card.
namespace
{
struct FakeDevice : juce::AudioIODevice
{
    FakeDevice (const juce::String& deviceName, const juce::String& type, bool opensAtAll)
        : juce::AudioIODevice (deviceName, type), opens (opensAtAll)
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "In" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        if (! opens)
            return "cannot open";
        active = outputs;
        activeInputs = inputs;
        isOpenNow = true;
        return {};
    }
    void close() override { isOpenNow = playing = false; }
    bool isOpen() override { return isOpenNow; }
    void start (juce::AudioIODeviceCallback*) override { playing = isOpenNow; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    bool opens;
    bool isOpenNow = false, playing = false;
    juce::BigInteger active, activeInputs;
};

// A type whose devices are listed, each with its outputs and one input; those named in `opening`
// open, the others fail as a device of a server that is down does.
struct FakeType : juce::AudioIODeviceType
{
    FakeType (const juce::String& name, juce::StringArray outputs, juce::StringArray opening)
        : juce::AudioIODeviceType (name), outputNames (std::move (outputs)), openingNames (std::move (opening))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return outputNames; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : outputNames.indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        ++created;
        return output.isEmpty() ? nullptr : new FakeDevice (output, getTypeName(), openingNames.contains (output));
    }

    juce::StringArray outputNames, openingNames;
    int created = 0;
};

struct TypeSpec
{
    const char* name;
    juce::StringArray outputs, opening;
};

// A device manager that knows only the given types, in that order.
struct FakeManager : juce::AudioDeviceManager
{
    explicit FakeManager (std::vector<TypeSpec> specs) : types (std::move (specs)) {}

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& list) override
    {
        for (const auto& t : types)
            list.add (new FakeType (t.name, t.outputs, t.opening));
    }

    std::vector<TypeSpec> types;
};

void click (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    const auto at = c.getLocalBounds().getCentre().toFloat();
    c.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, at, now, 1, false));
}

// The manager as the holder leaves it at start: set up from a saved state naming a type and an
// output device, or "<< none >>" (an empty name).
void startFromSaved (FakeManager& manager, const juce::String& type, const juce::String& output)
{
    juce::XmlElement saved ("DEVICESETUP");
    saved.setAttribute ("deviceType", type);
    saved.setAttribute ("audioOutputDeviceName", output);
    manager.initialise (0, 2, &saved, false);
}
} // namespace

TEST (AudioOutputFallback, ASavedDeviceThatDoesNotOpenGivesWayToTheFirstTypeThatDoes)
{
    struct Case
    {
        const char* what;
        std::vector<TypeSpec> types;
        const char* savedType;
        const char* savedOutput;
        bool opens;
        const char* openType;
        const char* openDevice;
    };
    const Case cases[] = {
        { "\"<< none >>\" chosen once under the first type, whose default opens",
          { { "ALSA", { "card" }, { "card" } }, { "JACK", { "server" }, { "server" } } }, "ALSA", "", true, "ALSA", "card" },
        { "\"<< none >>\" under a type with no sound card, a server running",
          { { "ALSA", { "default" }, {} }, { "JACK", { "server" }, { "server" } } }, "ALSA", "", true, "JACK", "server" },
        { "the saved server is down, a card opens",
          { { "ALSA", { "card" }, { "card" } }, { "JACK", { "server" }, {} } }, "JACK", "server", true, "ALSA", "card" },
        { "a saved device that is gone: the type's default",
          { { "ALSA", { "card", "usb" }, { "card" } } }, "ALSA", "usb", true, "ALSA", "card" },
        { "a type that lists no device is passed over",
          { { "ALSA", {}, {} }, { "JACK", { "server" }, { "server" } } }, "ALSA", "", true, "JACK", "server" },
        { "nothing opens anywhere",
          { { "ALSA", { "default" }, {} }, { "JACK", { "server" }, {} } }, "JACK", "server", false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeManager manager (c.types);
        startFromSaved (manager, c.savedType, c.savedOutput);
        const auto savedChoice = manager.createStateXml();

        EXPECT_EQ (AudioOutputWatch::openFirstWorkingDevice (manager), c.opens);
        EXPECT_EQ (AudioOutputWatch::outputOpen (manager), c.opens);

        if (c.opens)
        {
            auto* device = manager.getCurrentAudioDevice();
            ASSERT_NE (device, nullptr);
            EXPECT_EQ (device->getTypeName(), c.openType);
            EXPECT_EQ (device->getName(), c.openDevice);
            EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
        }

        // What the user chose stays saved: the fallback is tried again at the next start.
        const auto after = manager.createStateXml();
        ASSERT_EQ (savedChoice != nullptr, after != nullptr);
        if (after != nullptr)
        {
            EXPECT_TRUE (after->isEquivalentTo (savedChoice.get(), false));
        }
        manager.closeAudioDevice();
    }
}

TEST (AudioOutputFallback, AnOpenDeviceIsLeftAlone)
{
    FakeManager manager ({ { "ALSA", { "card" }, { "card" } }, { "JACK", { "server" }, { "server" } } });
    startFromSaved (manager, "JACK", "server");
    auto* open = manager.getCurrentAudioDevice();
    ASSERT_NE (open, nullptr);
    const auto created = dynamic_cast<FakeType*> (manager.getAvailableDeviceTypes()[1])->created;

    EXPECT_TRUE (AudioOutputWatch::openFirstWorkingDevice (manager));
    EXPECT_EQ (manager.getCurrentAudioDevice(), open);
    EXPECT_EQ (dynamic_cast<FakeType*> (manager.getAvailableDeviceTypes()[1])->created, created);
    manager.closeAudioDevice();
}

// The editor's line follows the device manager through the watch, and a click on it opens the
// audio settings.
TEST (NoOutputDeviceLine, ShownWhileNoOutputIsOpenAndItsClickOpensTheSettings)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    FakeManager manager ({ { "ALSA", { "card" }, { "card" } } });
    startFromSaved (manager, "ALSA", "");
    ASSERT_FALSE (AudioOutputWatch::outputOpen (manager));

    int settingsShown = 0;
    auto watch = std::make_unique<AudioOutputWatch> (manager, p.audioOutput, [&settingsShown] { ++settingsShown; });
    DravikAudioProcessorEditor editor (p, p.parameters, 1.0f, 1);
    auto& line = editor.noOutputLine;

    EXPECT_TRUE (line.isVisible()) << "an editor opened without sound says so at once";
    EXPECT_EQ (line.getParentComponent(), &editor);
    // Over the help strip, where it hides no control.
    const auto& help = editor.scalable.educationalTooltips;
    EXPECT_TRUE (editor.getLocalArea (&help, help.getLocalBounds()).contains (editor.getLocalArea (&line, line.getLocalBounds())));

    click (line);
    EXPECT_EQ (settingsShown, 1);

    // A device opens (the settings dialog chose one): the line goes.
    AudioOutputWatch::openFirstWorkingDevice (manager);
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&line] { return ! line.isVisible(); }));

    // It closes again ("<< none >>" chosen): the line comes back.
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = {};
    manager.setAudioDeviceSetup (setup, true);
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&line] { return line.isVisible(); }));

    // Without the application (a plug-in host) nothing is shown and a click does nothing.
    watch = nullptr;
    EXPECT_FALSE ((bool) p.audioOutput.showAudioSettings);
    click (line);
    EXPECT_EQ (settingsShown, 1);
    manager.closeAudioDevice();
}

// Every output channel unticked in the settings while an input stays ticked: the device opens and
// runs, and plays nothing. That is no sound, for the line and for the start-up fallback alike.
TEST (NoOutputDeviceLine, ADeviceRunningWithEveryOutputChannelUntickedIsNoOutput)
{
    quenloft_test::ProcessorHarness harness;
    auto& p = *harness;
    FakeManager manager ({ { "ALSA", { "card" }, { "card" } } });
    startFromSaved (manager, "ALSA", "card");
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = "card";
    setup.useDefaultInputChannels = false;
    setup.inputChannels = 1;
    setup.useDefaultOutputChannels = false;
    setup.outputChannels = 0;
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), juce::String());
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (device->isOpen() && device->isPlaying());
    ASSERT_TRUE (device->getActiveOutputChannels().isZero());

    EXPECT_FALSE (AudioOutputWatch::outputOpen (manager));
    AudioOutputWatch watch (manager, p.audioOutput, [] {});
    DravikAudioProcessorEditor editor (p, p.parameters, 1.0f, 1);
    EXPECT_TRUE (editor.noOutputLine.isVisible());

    // The fallback goes on past it to the device's default outputs, and the line goes.
    EXPECT_TRUE (AudioOutputWatch::openFirstWorkingDevice (manager));
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&editor] { return ! editor.noOutputLine.isVisible(); }));
    manager.closeAudioDevice();
}
