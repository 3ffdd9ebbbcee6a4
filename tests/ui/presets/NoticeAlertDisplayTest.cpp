#include "ui/presets/NoticeAlert.h"

#include "library/LibraryJournal.h"
#include "support/UiTestSupport.h"
#include "ui/presets/PresetBarTestSupport.h"
#include "ui/presets/PresetDialogFrame.h"
#include "ui/widgets/TextFitting.h"

#include <gtest/gtest.h>

#include <vector>

// The start's notice on screen: the alert the preset bar puts up over the program's window.
namespace
{
const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

// A presets folder whose path is at least that long, under the test's temporary folder.
juce::File deepFolder (const juce::File& under, int length)
{
    auto folder = under;
    for (int depth = 1; folder.getFullPathName().length() < length; ++depth)
        folder = folder.getChildFile ("Sound Design Projects " + juce::String (depth));
    return folder;
}

} // namespace

// A start that sets aside what the journal never makes, in a presets folder of 174 characters,
// tells it in an alert that fits the program's window, at the base size and smaller: every line
// breaks between words and lies inside the text's area, no text is drawn past it, and each path it
// names (the journal's folder, the folder it is kept in) stands on one line, folders from its
// middle left out for an ellipsis, its start and its end down to the last name kept. Return
// dismisses it.
TEST (NoticeAlertDisplayTest, AStartNoticeNamingALongPathFitsTheWindowWithThePathOnOneLine)
{
    QUENLOFT_REQUIRE_DISPLAY();

    juce::TemporaryFile scratch;
    const auto presets = deepFolder (scratch.getFile(), 174);
    const auto settings = scratch.getFile().getChildFile ("settings");
    ASSERT_TRUE (presets.getChildFile (".journal").createDirectory());
    ASSERT_TRUE (settings.createDirectory());
    ASSERT_TRUE (presets.getChildFile (".journal/notes.txt").replaceWithText ("a user's note"));
    const auto recovery = LibraryJournal::recover (presets, settings);
    ASSERT_EQ (recovery.heading, LibraryJournal::Recovery::setAsideHeading);
    const auto named = PresetDialogFrame::pathsIn (recovery.notice);
    ASSERT_FALSE (named.empty()) << recovery.notice;
    ASSERT_GE (named.front().getLength(), 174) << recovery.notice;

    for (const int width : { 1045, 731 })
    {
        SCOPED_TRACE (width);
        presetbar_test::BarRig rig;
        juce::Component window;
        window.setSize (width, 710);
        window.addAndMakeVisible (*rig.bar);
        quenloft_test::ScopedDesktopWindow shown (window, { 60, 60, width, 710 });
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return window.isShowing(); }));

        rig.model().recoveryHeading = recovery.heading;
        rig.model().recoveryNotice = recovery.notice;
        rig.bar->tellRecovery();
        juce::Component::SafePointer<NoticeAlert> alert (dynamic_cast<NoticeAlert*> (juce::Component::getCurrentlyModalComponent()));
        ASSERT_NE (alert, nullptr);
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return alert->isShowing(); }));
        EXPECT_EQ (alert->getName(), LibraryJournal::Recovery::setAsideHeading);

        // Inside the window, with room on either side.
        const auto screen = alert->getScreenBounds(), windowOnScreen = window.getScreenBounds();
        EXPECT_GE (screen.getX(), windowOnScreen.getX() + NoticeAlert::windowMargin) << screen.toString();
        EXPECT_LE (screen.getRight(), windowOnScreen.getRight() - NoticeAlert::windowMargin) << screen.toString();
        EXPECT_LE (alert->textArea.getRight(), alert->getWidth() - 20);

        // Between words only, each line inside the text's area; each path it names whole on one of
        // them, the long ones shortened in their middle.
        const auto font = alert->getLookAndFeel().getAlertWindowMessageFont();
        juce::String joined;
        std::vector<juce::String> shownPaths;
        for (const auto& line : alert->lines)
        {
            EXPECT_LE (TextFitting::widthOf (font, line), (float) alert->textArea.getWidth()) << line;
            joined << (joined.isEmpty() ? "" : " ") << line;
            for (const auto& range : PresetDialogFrame::pathsIn (line))
                shownPaths.push_back (line.substring (range.getStart(), range.getEnd()).replaceCharacter ((juce::juce_wchar) 0xa0, ' '));
        }
        ASSERT_EQ (shownPaths.size(), named.size());
        int shortened = 0;
        for (size_t i = 0; i < named.size(); ++i)
        {
            const auto original = recovery.notice.substring (named[i].getStart(), named[i].getEnd());
            const auto& shownPath = shownPaths[i];
            SCOPED_TRACE (shownPath);
            if (shownPath == original)
                continue;
            const auto head = shownPath.upToFirstOccurrenceOf (ellipsis, false, false);
            const auto tail = shownPath.fromFirstOccurrenceOf (ellipsis, false, false);
            EXPECT_EQ (head + ellipsis + tail, shownPath);
            EXPECT_TRUE (head.endsWith ("/") && original.startsWith (head) && head.length() > 1);
            EXPECT_TRUE (tail.startsWith ("/") && original.endsWith (tail) && tail.length() > 1);
            EXPECT_LT (shownPath.length(), original.length());
            ++shortened;
        }
        EXPECT_GE (shortened, 1);
        // Word for word but for the paths.
        auto said = joined.replaceCharacter ((juce::juce_wchar) 0xa0, ' ');
        for (size_t i = 0; i < named.size(); ++i)
            said = said.replace (shownPaths[i], recovery.notice.substring (named[i].getStart(), named[i].getEnd()));
        EXPECT_EQ (said, recovery.notice);

        // Drawn: the text in the look's text colour inside its area, none of it to the right.
        const auto image = quenloft_test::renderComponent (*alert);
        quenloft_test::saveSnapshot (image, "notice-alert-" + juce::String (width));
        const auto ink = alert->findColour (juce::AlertWindow::textColourId);
        const auto area = alert->textArea;
        EXPECT_GT (quenloft_test::fractionOfPixelsNear (image, area, ink, 90), 0.01);
        const juce::Rectangle<int> past (area.getRight() + 2, area.getY(), alert->getWidth() - 3 - (area.getRight() + 2), area.getHeight());
        EXPECT_EQ (quenloft_test::fractionOfPixelsNear (image, past, ink, 90), 0.0) << past.toString();

        ASSERT_TRUE (alert->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return alert == nullptr; }));
    }
}

// A notice that names no path, or a short one, is as wide as the look makes an alert for its
// text, and says it word for word.
TEST (NoticeAlertDisplayTest, AShortNoticeIsSaidWordForWord)
{
    QUENLOFT_REQUIRE_DISPLAY();

    juce::Component window;
    quenloft_test::ScopedDesktopWindow shown (window, { 60, 60, 1045, 710 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return window.isShowing(); }));
    const juce::String text ("Quenloft stopped while deleting the pack \"Pads\". The preset library has been put back as it was before.");
    juce::Component::SafePointer<NoticeAlert> alert (NoticeAlert::show ("Preset Library Restored", text, &window));
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return alert->isShowing(); }));

    EXPECT_EQ (alert->lines.joinIntoString (" "), text);
    EXPECT_GT (alert->lines.size(), 1);
    EXPECT_GE (alert->getWidth(), 350);
    EXPECT_LT (alert->getWidth(), 1045 - 2 * NoticeAlert::windowMargin);
    EXPECT_TRUE (window.getScreenBounds().contains (alert->getScreenBounds()));

    alert->exitModalState (0);
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return alert == nullptr; }));
}

// An alert waiting behind another is shown in its turn even when the component it was asked over
// has gone by then (a dialog closed, say): over the screen, as one asked over nothing is, and the
// one asked after it still comes after it.
TEST (NoticeAlertDisplayTest, AnAlertWhoseComponentWentWhileItWaitedIsStillShownInItsTurn)
{
    QUENLOFT_REQUIRE_DISPLAY();

    juce::Component window;
    quenloft_test::ScopedDesktopWindow shown (window, { 60, 60, 1045, 710 });
    ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return window.isShowing(); }));
    auto panel = std::make_unique<juce::Component>();
    window.addAndMakeVisible (*panel);
    panel->setBounds (100, 100, 400, 300);

    juce::Component::SafePointer<NoticeAlert> alert (NoticeAlert::show ("First", "Shown at once.", &window));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (NoticeAlert::show ("Second", "Asked over a panel that closes while it waits.", panel.get()), nullptr);
    EXPECT_EQ (NoticeAlert::show ("Third", "Asked after it.", &window), nullptr);
    EXPECT_EQ (NoticeAlert::waiting(), 2);
    panel.reset();

    const auto modalAlert = [] { return dynamic_cast<NoticeAlert*> (juce::Component::getCurrentlyModalComponent()); };
    for (const juce::String next : { "Second", "Third" })
    {
        SCOPED_TRACE (next);
        alert->exitModalState (0);
        ASSERT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return alert == nullptr && modalAlert() != nullptr; }));
        alert = modalAlert();
        EXPECT_EQ (alert->getName(), next);
        EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return alert->isShowing(); }));
    }
    EXPECT_EQ (NoticeAlert::waiting(), 0);
    alert->exitModalState (0);
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&] { return alert == nullptr; }));
    EXPECT_EQ (modalAlert(), nullptr);
}
