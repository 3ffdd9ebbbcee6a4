/*
 * Tests ModulatorList on its own with an empty ModMatrix. setState takes a list of records and the
 * selected id, then replaces its child rows: the selected record comes first, the rest keep their
 * order, and the list resizes to 156 wide and 40 px per row. The tests also cover rows shrinking
 * when the owner gives less room, and the background and outline drawn in both themes.
 */
#include "ui/modulation/ModulationTestSupport.h"
#include "ui/widgets/ModulatorList.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// Builds bare Mod records with the given ids, all with modifierId 1 and knobId 17; every other
// field keeps its default.
std::vector<QuenloftCore::Mod> records (std::initializer_list<int> ids)
{
    std::vector<QuenloftCore::Mod> result;
    for (auto id : ids)
    {
        auto& r = result.emplace_back();
        r.id = id;
        r.modifierId = 1;
        r.knobId = 17;
    }
    return result;
}
} // namespace

TEST (ModulatorListTest, SelectedRecordFirstOthersInTheGivenOrder)
{
    ThemeRig theme;
    ModMatrix matrix;
    ModulatorList list (theme.source, matrix, [] (float, bool) {}, [] {});

    struct Case
    {
        int selected;
        std::vector<int> order;
    };
    // Selected ids 0 and 5 match no record, so the given order stays unchanged.
    for (const auto& c : { Case { 7, { 7, 4, 9 } }, Case { 0, { 4, 7, 9 } }, Case { 9, { 9, 4, 7 } }, Case { 5, { 4, 7, 9 } } })
    {
        list.setState (records ({ 4, 7, 9 }), c.selected);
        EXPECT_EQ (rowIds (list), c.order) << c.selected;
        // Repeated setState calls keep exactly three children, so old rows are replaced rather
        // than added to.
        EXPECT_EQ (list.getNumChildComponents(), 3);
    }
}

TEST (ModulatorListTest, SizesItselfAndStacksRows)
{
    ThemeRig theme;
    ModMatrix matrix;
    ModulatorList list (theme.source, matrix, [] (float, bool) {}, [] {});
    list.setTopLeftPosition (12, 34);

    list.setState (records ({ 1, 2, 3 }), 0);
    // The position set before is kept; the height is 3 rows times 40.
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (12, 34, 156, 120));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (list.rows[(size_t) i]->getBounds(), juce::Rectangle<int> (0, 40 * i, 156, 40));
    list.rows[1]->hovered = true;
    saveSnapshot (renderComponent (list, theme.source.colour (37), 3.0f), "modulator-list-rows");

    // An owner that gives it less room: the rows take what is left, down to nothing.
    list.setSize (156, 60);
    EXPECT_EQ (list.rows[0]->getHeight(), 40);
    EXPECT_EQ (list.rows[1]->getBounds(), juce::Rectangle<int> (0, 40, 156, 20));
    EXPECT_EQ (list.rows[2]->getHeight(), 0);

    // An empty state shrinks the list to zero height and removes every row.
    list.setState ({}, 0);
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (12, 34, 156, 0));
    EXPECT_TRUE (list.rows.empty());
    EXPECT_EQ (list.getNumChildComponents(), 0);
}

TEST (ModulatorListTest, BackgroundAndOutlineInBothThemes)
{
    for (int theme : { 0, 1 })
    {
        ThemeRig rig (theme);
        auto& s = rig.source;
        ModMatrix matrix;
        ModulatorList list (s, matrix, [] (float, bool) {}, [] {});
        list.setSize (156, 40);

        const auto background = s.colour (43);
        // The outline colour depends on the theme: white at alpha 13 for theme 0, colour 47 for
        // theme 1.
        const auto outline = theme == 0 ? juce::Colours::white.withAlpha ((juce::uint8) 13) : s.colour (47);
        // The 1-px outline is centred on the edge of the inset box: half of it covers pixel 1.
        const auto edge = background.overlaidWith (outline.withMultipliedAlpha (0.5f));
        const auto image = renderComponent (list);
        // The corner pixel stays transparent because the box is rounded; colours match within a
        // tolerance of 4.
        EXPECT_TRUE (coloursAt (image, {
                                           { { 78, 20 }, background.overlaidWith (juce::Colours::transparentBlack), "inside" },
                                           { { 1, 20 }, edge, "left outline" },
                                           { { 78, 38 }, edge, "bottom outline" },
                                           { { 0, 0 }, juce::Colours::transparentBlack, "rounded corner" },
                                       },
                                 4))
            << theme;
        saveSnapshot (image, "modulator-list-theme-" + juce::String (theme));
    }
}
