#include "app/MainWindow.h"
#include "app/StandaloneApp.h"

#include "library/LibraryTestSupport.h"
#include "support/DrawnText.h"
#include "support/UiTestSupport.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

// These tests put real windows on an X display. They run only where QUENLOFT_TEST_DISPLAY is set
// (the build runs them under a virtual X server), so that a plain test run never opens windows.
// The window's plug-in holder opens the audio device its settings name, or the default one: in the
// test process JACK means a server of the run's own that nobody runs, and ALSA an empty
// configuration (tests/TestMain.cpp), so it finds none and never reaches the user's sound server.
namespace
{
class StandaloneWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("QUENLOFT_TEST_DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display; set QUENLOFT_TEST_DISPLAY to run";

        ASSERT_FALSE (juce::Desktop::getInstance().getDisplays().displays.isEmpty()) << "no X display";
        settings = std::make_unique<juce::PropertiesFile> (home.dir.getChildFile ("config/Quenloft.settings"),
                                                           StandaloneFilterApp::settingsOptions());
    }

    // The window around an editor opened at the given interface scale.
    std::unique_ptr<ORStandaloneFilterWindow> makeWindow (float scale = 1.0f)
    {
        auto holder = StandaloneFilterApp::createPluginHolder (*settings);
        if (auto* processor = dynamic_cast<DravikAudioProcessor*> (holder->processor.get()))
            processor->uiScale = scale;
        auto window = std::make_unique<ORStandaloneFilterWindow> (std::move (holder));
        window->setVisible (true);
        pump (50);
        return window;
    }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    static juce::Rectangle<int> primaryUserArea()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    template <typename T>
    static T* findOnDesktop (const juce::String& name)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = dynamic_cast<T*> (desktop.getComponent (i)); c != nullptr && c->getName() == name)
                return c;

        return nullptr;
    }

    // Not librarytest::TempHome: this suite runs in its own process beside the main test run, and
    // the two must never pick the same folder.
    struct Home
    {
        Home()
            : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("ql-window-" + juce::String ((int) ::getpid()))
                       .getNonexistentChildFile ("home", "")),
              home ("HOME", dir.getFullPathName().toRawUTF8()),
              config ("XDG_CONFIG_HOME", dir.getChildFile ("config").getFullPathName().toRawUTF8())
        {
            dir.createDirectory();
        }

        ~Home() { dir.getParentDirectory().deleteRecursively(); }

        const juce::File dir;
        librarytest::ScopedEnv home, config;
    };

    Home home;
    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace

TEST_F (StandaloneWindowTest, FirstStartIsCentredWithItsOwnTitleBarAndNoTitle)
{
    auto window = makeWindow();

    EXPECT_TRUE (window->getName().isEmpty());
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getTitleBarHeight(), 26);
    EXPECT_EQ (window->getBackgroundColour(), juce::Colours::black);

    EXPECT_NE (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->getMinimiseButton(), nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);
    EXPECT_GT (window->getCloseButton()->getX(), window->getWidth() / 2);

    auto& options = window->getOptionsButton();
    EXPECT_EQ (options.getButtonText(), "Options");
    EXPECT_EQ (options.getBounds(), juce::Rectangle<int> (8, 6, 60, 18));
    EXPECT_EQ (options.getParentComponent(), window.get());
    EXPECT_EQ (options.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &window->getStandaloneLookAndFeel());
    EXPECT_EQ (&window->getLookAndFeel(), &window->getStandaloneLookAndFeel());

    const auto area = primaryUserArea();
    EXPECT_EQ (window->getX(), area.getX() + area.getWidth() / 2 - window->getWidth() / 2);
    EXPECT_EQ (window->getY(), area.getY() + area.getHeight() / 2 - window->getHeight() / 2);

    const auto position = window->getPosition();
    window = nullptr;

    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), nullptr);
    EXPECT_EQ (dynamic_cast<Standalone_LNF*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // The window stores its position; the holder its device setup and mute switch. The processor
    // state is written only by a close or a quit request.
    EXPECT_EQ (settings->getIntValue ("windowX", -1), position.x);
    EXPECT_EQ (settings->getIntValue ("windowY", -1), position.y);
    EXPECT_TRUE (settings->containsKey ("audioSetup"));
    EXPECT_TRUE (settings->containsKey ("shouldMuteInput"));
    EXPECT_FALSE (settings->containsKey ("filterState"));
}

TEST_F (StandaloneWindowTest, StoredPositionIsRestoredAndKeptOnScreen)
{
    const auto area = primaryUserArea();

    settings->setValue ("windowX", area.getX() + 40);
    settings->setValue ("windowY", area.getY() + 30);
    {
        auto window = makeWindow();
        EXPECT_EQ (window->getPosition(), area.getTopLeft() + juce::Point<int> (40, 30));
    }

    settings->setValue ("windowX", area.getRight() + 5000);
    settings->setValue ("windowY", area.getY() + 30);
    {
        auto window = makeWindow();
        EXPECT_EQ (window->getRight(), area.getRight());
        EXPECT_EQ (window->getY(), area.getY() + 30);
    }

    settings->setValue ("windowX", ORStandaloneFilterWindow::unsetPosition);
    settings->setValue ("windowY", area.getY() + 30);
    {
        auto window = makeWindow();
        EXPECT_EQ (window->getX(), area.getX() + area.getWidth() / 2 - window->getWidth() / 2);
        EXPECT_EQ (window->getY(), area.getY() + area.getHeight() / 2 - window->getHeight() / 2);
    }
}

TEST_F (StandaloneWindowTest, WindowAndEditorFollowEachOther)
{
    auto window = makeWindow();
    auto* editor = window->getAudioProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    auto* content = window->getContentComponent();
    ASSERT_NE (content, nullptr);

    EXPECT_EQ (editor->getParentComponent(), content);
    EXPECT_EQ (window->isResizable(), editor->isResizable());

    auto* constrainer = dynamic_cast<BorderedComponentBoundsConstrainer*> (window->getConstrainer());
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getWrappedConstrainer(), editor->getConstrainer());

    // No window manager: no frame, so the border is the title bar and what the window draws.
    const auto border = window->getContentComponentBorder();
    EXPECT_EQ (constrainer->getAdditionalBorder(), border);
    EXPECT_EQ (border.getTop(), 26 + border.getBottom());

    // The editor resizes itself: content and window follow. The instrument's editor keeps its
    // sides at 209 : 142 within its limits, so the sizes here keep to that ratio.
    editor->setSize (836, 568);
    pump (20);
    EXPECT_EQ (content->getBounds().getWidth(), 836);
    EXPECT_EQ (content->getBounds().getHeight(), 568);
    EXPECT_EQ (window->getWidth(), 836 + border.getLeftAndRight());
    EXPECT_EQ (window->getHeight(), 568 + border.getTopAndBottom());

    // The window is resized: the editor follows.
    window->setSize (window->getWidth() + 209, window->getHeight() + 142);
    pump (20);
    EXPECT_EQ (editor->getWidth(), 1045);
    EXPECT_EQ (editor->getHeight(), 710);
    EXPECT_EQ (editor->getPosition(), juce::Point<int>());

    window = nullptr;
    EXPECT_EQ (findOnDesktop<juce::Component> ({}), nullptr);
}

TEST_F (StandaloneWindowTest, OptionsButtonOpensTheMenuAndItsItemTheSettingsDialog)
{
    auto window = makeWindow();
    auto& modal = *juce::ModalComponentManager::getInstance();

    // Pressed with the pointer on the button: the menu opens below it, never under the pointer.
    const auto button = window->getOptionsButton().getScreenBounds();
    juce::Desktop::setMousePosition (button.getCentre());
    pump (50);
    window->getOptionsButton().triggerClick();
    pump (100);
    EXPECT_EQ (modal.getNumModalComponents(), 1);
    auto* menu = findOnDesktop<juce::Component> ("menu");
    ASSERT_NE (menu, nullptr);
    EXPECT_GE (menu->getScreenBounds().getY(), button.getBottom());
    EXPECT_NEAR (menu->getScreenBounds().getX(), button.getX(), 8);
    EXPECT_FALSE (menu->getScreenBounds().intersects (button));

    juce::PopupMenu::dismissAllActiveMenus();
    pump (100);
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_EQ (findOnDesktop<juce::DialogWindow> ("Audio/MIDI Settings..."), nullptr);

    ORStandaloneFilterWindow::menuCallback (1, window.get());
    pump (50);

    auto* dialog = findOnDesktop<juce::DialogWindow> ("Audio/MIDI Settings...");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (modal.getNumModalComponents(), 1);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (&dialog->getLookAndFeel(), &window->getStandaloneLookAndFeel());
    EXPECT_FALSE (dialog->isUsingNativeTitleBar());
    EXPECT_TRUE (dialog->isResizable());
    EXPECT_EQ (dialog->getBackgroundColour(), juce::Colours::black);
    EXPECT_NE (dialog->getCloseButton(), nullptr);
    EXPECT_EQ (dialog->getMinimiseButton(), nullptr);

    auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (dialog->getContentComponent());
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getWidth(), 520);
    EXPECT_EQ (&selector->getLookAndFeel(), &window->getStandaloneLookAndFeel());
    // JUCE centres the dialog before giving it its resizable border, which moves it by 3 px.
    EXPECT_NEAR (dialog->getBounds().getCentre().x, window->getBounds().getCentre().x, 3);
    EXPECT_NEAR (dialog->getBounds().getCentre().y, window->getBounds().getCentre().y, 3);

    // A quit request dismisses it; it is gone once the message loop has run.
    EXPECT_TRUE (modal.cancelAllModalComponents());
    pump (100);
    EXPECT_EQ (findOnDesktop<juce::DialogWindow> ("Audio/MIDI Settings..."), nullptr);
    EXPECT_EQ (modal.getNumModalComponents(), 0);
}

// At every scale, from the default place and from stored places that are now off the screen, the
// whole window lies within the screen's usable area; the editor keeps its scale where it fits.
// A screen smaller than the window gets a smaller window, editor and all.
TEST_F (StandaloneWindowTest, WindowLiesWithinTheUsableAreaAtEveryScale)
{
    const auto area = primaryUserArea();
    const juce::Point<int> storedPlaces[] = {
        { ORStandaloneFilterWindow::unsetPosition, ORStandaloneFilterWindow::unsetPosition },
        { area.getX() + 200, area.getY() + 200 },
        { area.getRight() + 3000, area.getBottom() + 2000 },
        { area.getX() - 5000, area.getBottom() - 10 },
    };

    for (const float scale : { 0.79f, 1.0f, 1.3f })
    {
        for (const auto stored : storedPlaces)
        {
            SCOPED_TRACE ("scale " + juce::String (scale) + ", stored " + stored.toString());
            settings->setValue ("windowX", stored.x);
            settings->setValue ("windowY", stored.y);
            auto window = makeWindow (scale);
            auto* editor = window->getAudioProcessor()->getActiveEditor();
            ASSERT_NE (editor, nullptr);

            EXPECT_TRUE (area.contains (window->getBounds())) << window->getBounds().toString();
            const auto wanted = DravikAudioProcessorEditor::sizeForScale (scale);
            if (wanted.y + window->getContentComponentBorder().getTopAndBottom() <= area.getHeight())
            {
                // The editor rounds a side to its ratio by a pixel at some scales.
                EXPECT_EQ (editor->getPosition(), juce::Point<int>());
                EXPECT_NEAR (editor->getWidth(), wanted.x, 1);
                EXPECT_NEAR (editor->getHeight(), wanted.y, 1);
            }
        }
    }

    // A smaller screen: the window shrinks to it at the editor's ratio, and the user dragging its
    // corner past the screen's edge stops there.
    auto window = makeWindow (1.3f);
    auto* editor = window->getAudioProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    const juce::Rectangle<int> small (0, 0, 1100, 700);
    window->fitSizeWithin (small);
    pump (20);
    EXPECT_LE (window->getWidth(), small.getWidth());
    EXPECT_LE (window->getHeight(), small.getHeight());
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1045.0 / 710.0, 0.01);
    EXPECT_NEAR (window->getHeight(), small.getHeight(), 4) << "no smaller than it has to be";

    window->setTopLeftPosition (area.getX(), area.getY() + 50);
    window->getConstrainer()->setBoundsForComponent (window.get(), window->getBounds().withSize (2000, 1400), false, false,
                                                     true, true);
    pump (20);
    EXPECT_TRUE (area.contains (window->getBounds())) << window->getBounds().toString();
    EXPECT_EQ (window->getY(), area.getY() + 50) << "the top edge was not dragged";
}

// The editor's no-output line leads to the window's audio settings dialog.
TEST_F (StandaloneWindowTest, TheNoOutputLineOpensTheAudioSettings)
{
    auto window = makeWindow();
    auto* editor = dynamic_cast<DravikAudioProcessorEditor*> (window->getAudioProcessor()->getActiveEditor());
    ASSERT_NE (editor, nullptr);
    auto& status = editor->audioProcessor.audioOutput;
    ASSERT_TRUE (status.showAudioSettings);

    status.noOutputDevice = true;
    pump (50);
    ASSERT_TRUE (editor->noOutputLine.isShowing());

    const auto now = juce::Time::getCurrentTime();
    const auto at = editor->noOutputLine.getLocalBounds().getCentre().toFloat();
    editor->noOutputLine.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                                    0.0f, &editor->noOutputLine, &editor->noOutputLine, now, at, now, 1, false));
    pump (50);

    auto* dialog = findOnDesktop<juce::DialogWindow> ("Audio/MIDI Settings...");
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (juce::ModalComponentManager::getInstance()->cancelAllModalComponents());
    pump (100);
}

// A press outside the open Options menu closes the menu and reaches nothing under it, as the
// editor's own menus do. Driven by the real pointer from another X client, as the user's mouse is.
TEST_F (StandaloneWindowTest, AClickThatClosesTheOptionsMenuDoesNothingElse)
{
    auto window = makeWindow();
    auto* editor = dynamic_cast<DravikAudioProcessorEditor*> (window->getAudioProcessor()->getActiveEditor());
    ASSERT_NE (editor, nullptr);

    const auto clickAt = [] (juce::Point<int> screen) -> ::testing::AssertionResult
    {
        juce::ChildProcess xdotool;
        if (! xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (screen.x), juce::String (screen.y), "click", "1" })
            || ! xdotool.waitForProcessToFinish (5000) || xdotool.getExitCode() != 0)
            return ::testing::AssertionFailure() << "xdotool could not click";
        return ::testing::AssertionSuccess();
    };
    const auto parameterValues = [&]
    {
        std::vector<float> values;
        for (auto* parameter : window->getAudioProcessor()->getParameters())
            values.push_back (parameter->getValue());
        return values;
    };

    // A toggle of the editor's, away from the corner below the Options button where the menu opens.
    const auto menuCorner = window->getScreenBounds().withSize (400, 300);
    juce::Component::SafePointer<juce::Button> toggle;
    quenloft_test::forEachShownComponent (*editor, [&] (juce::Component& c)
    {
        if (auto* b = dynamic_cast<juce::Button*> (&c); toggle == nullptr && b != nullptr && b->getClickingTogglesState()
                                                         && b->isEnabled() && ! b->getScreenBounds().intersects (menuCorner))
            toggle = b;
    });
    ASSERT_NE (toggle, nullptr);
    SCOPED_TRACE (quenloft_test::pathOf (*toggle, *editor).toStdString());
    const auto target = toggle->getScreenBounds().getCentre();
    const auto menuIsOpen = [&] { return findOnDesktop<juce::Component> ("menu") != nullptr; };

    ASSERT_TRUE (clickAt (window->getOptionsButton().getScreenBounds().getCentre()));
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil (menuIsOpen, 60000));
    ASSERT_FALSE (findOnDesktop<juce::Component> ("menu")->getScreenBounds().contains (target));
    const auto state = toggle->getToggleState();
    const auto values = parameterValues();

    ASSERT_TRUE (clickAt (target));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return ! menuIsOpen(); }, 60000));
    pump (200);
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getToggleState(), state) << "the click reached the toggle under it";
    EXPECT_EQ (parameterValues(), values);

    // With the menu gone the cover has gone too: the same click now reaches the toggle.
    ASSERT_TRUE (clickAt (target));
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return toggle != nullptr && toggle->getToggleState() != state; }, 60000));
}
