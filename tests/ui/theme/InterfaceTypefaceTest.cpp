#include "ui/lookandfeel/MyComboLAF.h"
#include "ui/modulation/ModulationTestSupport.h"
#include "ui/theme/InterfaceTypeface.h"
#include "ui/widgets/ModulatorInstance.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

// Every routing row used to parse the font file twice; the rows, the theme source and the
// look-and-feels must all hold the one typeface instead, however often they are rebuilt.
TEST (InterfaceTypefaceTest, EveryUserHoldsTheOneSharedTypeface)
{
    const auto shared = interfaceTypeface();
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (shared->getName(), "Inter");
    EXPECT_EQ (interfaceTypeface().get(), shared.get());

    RoutingRig rig;
    const auto id = rig.route (1);
    for (int rebuild = 0; rebuild < 2; ++rebuild)
    {
        auto record = *rig.matrix().getModFromId (id);
        ModulatorInstance row (rig.theme.source, record, rig.matrix(), [] (float, bool) {}, [] {});
        EXPECT_EQ (row.sourceName.typeface.get(), shared.get());
        EXPECT_EQ (row.polarity.typeface.get(), shared.get());
    }

    EXPECT_EQ (rig.theme.source.typeface.get(), shared.get());
    MyComboLAF combo (rig.theme.source);
    EXPECT_EQ (combo.typeface.get(), shared.get());
}
