/*
 * Tests SavePackComponent (the new-pack dialog) and its ImageContainer picture picker over a
 * temporary library. NewPack builds a 600 × 400 dialog and counts the calls to onPackCreated. Its
 * create types both fields, then clicks create, and drains messages after each step so text-change
 * handling runs first. The checks cover the layout, when the create button is active, and the
 * exact bytes of the pack's metadata files and PNG thumbnail. They also cover the author cache,
 * names refused as reserved, the 4 MB picture limit with damaged or unsupported images, and the
 * failure line drawn in the dialog's failureArea.
 */
#include "files/ImageReader.h"
#include "files/HostileImages.h"
#include "library/PackImages.h"
#include "library/PackTestSupport.h"
#include "support/UiTestSupport.h"
#include "ui/presets/ImageContainer.h"
#include "ui/presets/SavePackComponent.h"

#include <gtest/gtest.h>

using namespace quenloft_test;
using namespace packtest;

namespace
{
// A new-pack dialog of 600 x 400 over a temporary library.
struct NewPack
{
    NewPack()
    {
        // The dialog is made visible, so the tests can see it hide after a successful create or a
        // cancel.
        dialog.setBounds (0, 0, 600, 400);
        dialog.setVisible (true);
        dialog.onPackCreated = [this] { ++created; };
    }

    // Types a name and a creator as the user does, then presses the create button.
    void create (const juce::String& name, const juce::String& author)
    {
        // Passing true sends change notifications as typing would, so the name filter and the
        // create button's active state update.
        dialog.packNameEditor.setText (name, true);
        dialog.creatorEditor.setText (author, true);
        drainMessages();
        dialog.createButton.triggerClick();
        drainMessages();
    }

    // The pack folder lives directly under the library root and is named as typed. It may not
    // exist yet.
    juce::File pack (const juce::String& name) const { return lib.root().getChildFile (name); }

    Library lib;
    ThemeRig theme;
    // Built after lib and theme because it takes their source and model, and members are
    // initialised in declaration order.
    SavePackComponent dialog { theme.source, lib.model() };
    int created = 0;
};
} // namespace

TEST (SavePackComponent, LaysOutItsFieldsPickerAndButtons)
{
    NewPack p;
    auto& d = p.dialog;
    EXPECT_EQ (d.cancelButton.getBounds(), juce::Rectangle<int> (450, 10, 68, 34));
    EXPECT_EQ (d.createButton.getBounds(), juce::Rectangle<int> (522, 10, 68, 34));
    EXPECT_EQ (d.packNameEditor.getBounds(), juce::Rectangle<int> (12, 133, 273, 36));
    EXPECT_EQ (d.creatorEditor.getBounds(), juce::Rectangle<int> (12, 224, 273, 36));
    EXPECT_EQ (d.imageContainer.getBounds(), juce::Rectangle<int> (309, 133, 273, 186));
    EXPECT_EQ (d.backButton.getBounds(), juce::Rectangle<int> (10, 15, 20, 20));
    EXPECT_EQ (d.allFactoryWarning.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_FALSE (d.allFactoryWarning.isVisible());
    // The warning covers the whole dialog and is the last child, so it is drawn above every field
    // when shown.
    EXPECT_EQ (d.getIndexOfChildComponent (&d.allFactoryWarning), d.getNumChildComponents() - 1);

    // The header line and the image outline stand out from the panel around them.
    const auto image = renderComponent (d);
    // The points at y 60 and y 80 give the panel colour on either side of the header line at y 72.
    // The other two points lie on the picture outline.
    const auto panel = image.getPixelAt (300, 60);
    EXPECT_EQ (image.getPixelAt (300, 80), panel);
    for (auto at : { juce::Point<int> (300, 72), juce::Point<int> (445, 133), juce::Point<int> (309, 200) })
        EXPECT_GT (image.getPixelAt (at.x, at.y).getBrightness(), panel.getBrightness() + 0.05f) << at.toString();
}

TEST (SavePackComponent, CreateFollowsTheNameFieldAndClosingKeepsTheTexts)
{
    NewPack p;
    auto& d = p.dialog;
    // With an empty name the button is inactive, and a click neither closes the dialog nor creates
    // a folder.
    EXPECT_FALSE (d.createButton.active);
    d.createButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (d.isVisible());
    EXPECT_FALSE (p.lib.root().exists() && p.lib.root().getNumberOfChildFiles (juce::File::findDirectories) > 0);

    // Blanks alone are no name; a hyphen and "!" are dropped as they are typed.
    d.packNameEditor.insertTextAtCaret ("  ");
    drainMessages();
    EXPECT_FALSE (d.createButton.active);
    d.createButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (d.isVisible());
    EXPECT_EQ (p.lib.root().getNumberOfChildFiles (juce::File::findDirectories), 0);
    d.packNameEditor.clear();
    d.packNameEditor.insertTextAtCaret ("Dark-Pads!");
    drainMessages();
    // "Dark-Pads!" arrives with "-" and "!" removed, which shows the field filters inserted text
    // as well as keystrokes.
    EXPECT_EQ (d.packNameEditor.getText(), "DarkPads");

    // Both cancel and back only hide the dialog. The typed name and creator stay for the next time
    // it is shown, and onPackCreated is never called.
    for (auto* closer : { &d.cancelButton, &d.backButton })
    {
        d.setVisible (true);
        d.creatorEditor.setText ("Jo", false);
        closer->triggerClick();
        drainMessages();
        EXPECT_FALSE (d.isVisible());
        EXPECT_EQ (d.packNameEditor.getText(), "DarkPads");
        EXPECT_EQ (d.creatorEditor.getText(), "Jo");
    }
    EXPECT_EQ (p.created, 0);
    EXPECT_FALSE (p.pack ("DarkPads").exists());
}

TEST (SavePackComponent, CreatesThePackFilesByteForByte)
{
    NewPack p;
    p.create ("Drones", "Jo");

    EXPECT_EQ (readBytes (p.pack ("Drones").getChildFile ("metadata.json")), "[]");
    const auto record = readBytes (p.pack ("Drones").getChildFile ("metadataPack.json"));
    // The record has fixed spacing: two spaces after the first comma and none inside the plugin
    // object. For the creator "Jo" that comes to 39 bytes.
    EXPECT_EQ (record, R"([{"author": "Jo"},  {"plugin":"grain"}])");
    EXPECT_EQ (record.size(), 39u);
    // With no picture chosen, no thumbnail is written.
    EXPECT_FALSE (p.lib.thumbs().getChildFile ("Drones.png").exists());
    // A successful create stores the creator in the model's author cache file under "authorCache".
    EXPECT_EQ (juce::JSON::parse (p.lib.model().authorCacheFile)["authorCache"].toString(), "Jo");
    EXPECT_FALSE (p.dialog.isVisible());
    EXPECT_EQ (p.created, 1);
    EXPECT_TRUE (p.lib.model().getPacksStrings().contains ("Drones"));

    // A quote in the creator stays valid JSON; an empty creator leaves the cached author.
    NewPack q;
    q.create ("Quoted", "Jo \"JJ\" \\ Smith");
    // The quote and backslash are escaped, so parsing the file returns the creator exactly as
    // typed.
    EXPECT_EQ (juce::JSON::parse (q.pack ("Quoted").getChildFile ("metadataPack.json"))[0]["author"].toString(), "Jo \"JJ\" \\ Smith");
    q.dialog.setVisible (true);
    q.create ("Blank", "");
    // An empty creator is written as an empty author, but the cache keeps the previous name.
    EXPECT_EQ (readBytes (q.pack ("Blank").getChildFile ("metadataPack.json")), R"([{"author": ""},  {"plugin":"grain"}])");
    EXPECT_EQ (q.lib.model().getCachedAuthorName(), "Jo \"JJ\" \\ Smith");
}

TEST (SavePackComponent, WritesThePickedPictureAsThePacksThumbnail)
{
    NewPack p;
    // A 1200 × 300 JPEG. The thumbnail is written as PNG at the same size, so it is converted but
    // not resized.
    const auto picked = writeFile (p.lib.home.dir.getChildFile ("wide.jpg"), jpegBytes (1200, 300));
    p.dialog.imageContainer.handleChosenFile (picked);
    p.create ("Drones", "Jo");

    const auto thumbnail = p.lib.thumbs().getChildFile ("Drones.png");
    juce::FileInputStream in (thumbnail);
    ASSERT_TRUE (in.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().canUnderstand (in));
    in.setPosition (0);
    EXPECT_EQ (juce::PNGImageFormat().decodeImage (in).getBounds(), juce::Rectangle<int> (1200, 300));

    // The same name again keeps the pack's records, and the new picture replaces the thumbnail.
    writeText (p.pack ("Drones").getChildFile ("metadata.json"), R"([{"name": "Hum"}])");
    p.dialog.imageContainer.handleChosenFile (writeFile (p.lib.home.dir.getChildFile ("small.png"), pngBytes (juce::Colours::red)));
    p.dialog.setVisible (true);
    // Creating a pack under an existing name leaves metadata.json and metadataPack.json untouched,
    // so the author stays "Jo". Only the thumbnail is replaced, now with the 4 × 4 red PNG, and
    // onPackCreated still fires.
    p.create ("Drones", "Someone Else");
    EXPECT_EQ (readBytes (p.pack ("Drones").getChildFile ("metadata.json")), R"([{"name": "Hum"}])");
    EXPECT_EQ (readBytes (p.pack ("Drones").getChildFile ("metadataPack.json")), R"([{"author": "Jo"},  {"plugin":"grain"}])");
    EXPECT_EQ (ImageReader::read (thumbnail, ImageReader::Role::thumbnail).image.getBounds(), juce::Rectangle<int> (4, 4));
    EXPECT_EQ (p.created, 2);
}

TEST (SavePackComponent, RefusesReservedNamesWithTheWarning)
{
    struct Case
    {
        juce::String name;
        bool refused;
    };
    // Matching ignores case and surrounding spaces, since "factory" and " all " are refused. A
    // name that only contains a reserved word, such as "factory2" or "my all", is accepted.
    const Case cases[] = { { "All", true },      { "FACTORY", true },   { "factory", true }, { "_temp_", true },
                           { " all ", true },    { "factory2", false }, { "my all", false } };

    for (const auto& c : cases)
    {
        NewPack p;
        // A picture is chosen first, so a refused name must also leave no thumbnail behind.
        p.dialog.imageContainer.handleChosenFile (writeFile (p.lib.home.dir.getChildFile ("pic.png"), pngBytes (juce::Colours::red)));
        p.create (c.name, "Jo");

        EXPECT_EQ (p.dialog.allFactoryWarning.isVisible(), c.refused) << c.name;
        EXPECT_EQ (p.dialog.isVisible(), c.refused) << c.name;
        EXPECT_EQ (p.pack (c.name).isDirectory(), ! c.refused) << c.name;
        EXPECT_EQ (p.lib.thumbs().getChildFile (c.name + ".png").existsAsFile(), ! c.refused) << c.name;
        EXPECT_EQ (p.created, c.refused ? 0 : 1) << c.name;

        if (c.refused)
        {
            // A click anywhere on the warning dismisses it and leaves the fields as they were.
            const auto centre = p.dialog.allFactoryWarning.getLocalBounds().getCentre().toFloat();
            // A press at the centre with no modifiers. Any press on the warning is expected to
            // hide it.
            p.dialog.allFactoryWarning.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0, 0, 0, 0,
                                                                    &p.dialog.allFactoryWarning, &p.dialog.allFactoryWarning,
                                                                    juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false));
            EXPECT_FALSE (p.dialog.allFactoryWarning.isVisible());
            // The name field keeps only letters, digits, underscore and space, so " all " stays as
            // typed and "_temp_" keeps its underscores.
            EXPECT_EQ (p.dialog.packNameEditor.getText(), c.name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ "));
        }
    }
}

TEST (SavePackComponent, OpensWithTheCachedCreator)
{
    Library lib;
    ThemeRig theme;
    lib.root().createDirectory();
    {
        // With no cached author the field opens empty. Once a name is cached, a newly built dialog
        // opens with it.
        SavePackComponent fresh (theme.source, lib.model());
        EXPECT_EQ (fresh.creatorEditor.getText(), "");
    }
    lib.model().cacheAuthorName ("Mira");
    SavePackComponent later (theme.source, lib.model());
    EXPECT_EQ (later.creatorEditor.getText(), "Mira");
}

TEST (ImageContainer, AcceptsPicturesUpToFourMegabytes)
{
    Library lib;
    ThemeRig theme;
    ImageContainer picker (theme.source);
    picker.setBounds (0, 0, 273, 186);
    std::vector<std::pair<juce::String, juce::String>> alerts;
    picker.showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };

    renderComponent (picker);
    EXPECT_TRUE (picker.uploadReplaceButton.showUpload);
    // With no picture, the button shows UPLOAD at (102, 77).
    EXPECT_EQ (picker.uploadReplaceButton.getBounds(), juce::Rectangle<int> (102, 77, 71, 32));

    // Decoders stop at the picture's end, so padding only changes the size.
    const auto tooLarge = writeFile (lib.home.dir.getChildFile ("big.png"), pngBytes (juce::Colours::red, 4194305));
    picker.handleChosenFile (tooLarge);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].first, "File Too Large");
    EXPECT_EQ (alerts[0].second, "The selected file exceeds the maximum allowed size of 4 MB.");
    EXPECT_FALSE (picker.image.isValid());

    auto truncated = pngBytes (juce::Colours::blue);
    truncated.setSize (truncated.getSize() - 20);
    // A truncated PNG, a missing file, a folder, a default File, a cut JPEG, a JPEG claiming a
    // very large size, a PNG with an unknown trailing chunk, and a GIF. Each is refused without an
    // alert, and both image and imageFile stay empty.
    for (const auto& refused : { writeFile (lib.home.dir.getChildFile ("cut.png"), truncated), lib.home.dir.getChildFile ("missing.png"),
                                 lib.home.dir, juce::File(),
                                 writeFile (lib.home.dir.getChildFile ("cut.jpg"), hostile::jpegCut (24)),
                                 writeFile (lib.home.dir.getChildFile ("huge.jpg"), hostile::jpegClaiming (65535, 65535)),
                                 writeFile (lib.home.dir.getChildFile ("tail.png"), hostile::pngWithTrailingChunks ({ hostile::PngChunk { "ZxZx", "boom" } })),
                                 writeFile (lib.home.dir.getChildFile ("lzw.gif"), hostile::gif (16, 16, 14)) })
    {
        picker.handleChosenFile (refused);
        EXPECT_FALSE (picker.image.isValid()) << refused.getFullPathName();
        EXPECT_EQ (picker.imageFile, juce::File());
    }

    // A PNG of exactly 4194304 bytes is accepted, so the limit includes its own value, and no new
    // alert is raised.
    const auto limit = writeFile (lib.home.dir.getChildFile ("limit.png"), pngBytes (juce::Colours::green, 4194304));
    picker.handleChosenFile (limit);
    EXPECT_EQ (alerts.size(), 1u);
    EXPECT_TRUE (picker.image.isValid());
    EXPECT_EQ (picker.imageFile, limit);

    // Held: the REPLACE pill 30 px under the 210 x 60 strip, the picture stretched across it.
    const auto image = renderComponent (picker);
    EXPECT_FALSE (picker.uploadReplaceButton.showUpload);
    // With a picture held, the button shows REPLACE and moves down to y 153. The picture is drawn
    // in a strip away from the edges, so the pixel at x 20 is transparent.
    EXPECT_EQ (picker.uploadReplaceButton.getPosition(), juce::Point<int> (102, 153));
    const auto centre = image.getPixelAt (136, 93);
    EXPECT_GT (centre.getGreen(), centre.getRed());
    EXPECT_EQ (image.getPixelAt (20, 93).getAlpha(), 0);
    // Drains pending messages before the picker is destroyed.
    drainMessages();
}

TEST (SavePackComponent, AFailedCreationOrARefusedPictureIsToldInTheDialog)
{
    // True when any pixel in the dialog's failureArea is strongly red, meaning red above 150 and
    // at least 60 above green.
    const auto warningShown = [] (PackDialog& dialog)
    {
        const auto image = renderComponent (dialog);
        const auto area = dialog.failureArea().getSmallestIntegerContainer();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getRed() > 150 && p.getRed() > p.getGreen() + 60)
                    return true;
        return false;
    };

    NewPack p;
    auto& d = p.dialog;
    EXPECT_FALSE (warningShown (d));

    // A picture is taken; a GIF after it is refused in one line and the first picture stays.
    const auto png = writeFile (p.lib.home.dir.getChildFile ("pic.png"), pngBytes (juce::Colours::red));
    d.imageContainer.handleChosenFile (png);
    // The GIF is refused with a message in the dialog's failure line. The PNG taken before it
    // stays chosen.
    d.imageContainer.handleChosenFile (writeFile (p.lib.home.dir.getChildFile ("moving.gif"), hostile::gif (16, 16, 2)));
    EXPECT_EQ (d.failureText, "The picture cannot be used: GIF pictures are not taken: choose a PNG or JPEG.");
    EXPECT_EQ (d.imageContainer.imageFile, png);
    EXPECT_TRUE (d.imageContainer.image.isValid());
    EXPECT_TRUE (warningShown (d));

    // A file where the pack's folder would go: no pack, no orphan thumbnail, and the reason.
    writeText (p.lib.root().getChildFile ("Drones"), "in the way");
    p.create ("Drones", "Jo");
    EXPECT_TRUE (d.isVisible());
    EXPECT_EQ (p.created, 0);
    EXPECT_EQ (d.failureText, "The pack folder cannot be created.");
    EXPECT_FALSE (p.lib.thumbs().getChildFile ("Drones.png").exists());
    EXPECT_TRUE (warningShown (d));

    // The same dialog then creates another pack, and the line is gone.
    p.create ("  Hum  ", "Jo");
    EXPECT_EQ (p.created, 1);
    EXPECT_TRUE (p.pack ("Hum").isDirectory());
    EXPECT_TRUE (p.lib.thumbs().getChildFile ("Hum.png").existsAsFile());
    EXPECT_TRUE (d.failureText.isEmpty());
}

TEST (SavePackComponent, TheReservedNameCardKeepsItsTextsInsideTheCard)
{
    NewPack p;
    auto* card = p.dialog.allFactoryWarning.card.get();
    ASSERT_NE (card, nullptr);

    juce::Image image (juce::Image::ARGB, 273, 202, true);
    {
        juce::Graphics g (image);
        // The card is drawn at the origin with a scale of 1, into an image larger than the card,
        // so any text drawn past its edges would land on visible pixels.
        card->drawAt (g, 0.0f, 0.0f, 1.0f);
    }
    // The card: 231 x 160 at (20.6, 16.6). Light pixels are text; none may lie outside it.
    const juce::Rectangle<int> inside (21, 17, 230, 159);
    int textPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 60 && c.getBrightness() > 0.4f)
            {
                ++textPixels;
                EXPECT_TRUE (inside.contains (x, y)) << x << ", " << y;
            }
    // Over 300 light pixels shows the card drew its text at all, so the containment check is not
    // passed by an empty image.
    EXPECT_GT (textPixels, 300);
}
