/*
 * Keeps the rows of one control's routing list, rebuilt as a whole from record copies on each
 * setState. The selected routing goes to the top. The list sizes itself to one fixed-height row
 * per record and stacks the rows from the top down, clipping them to its own height. Its own
 * painting is only the rounded background and outline behind the rows.
 */
#include "ui/widgets/ModulatorList.h"

#include <algorithm>

ModulatorList::ModulatorList (SourceInfo& source, ModMatrix& matrixToUse, std::function<void (float, bool)> amountChange,
                              std::function<void()> amountDragEnd)
    : sourceInfo (source), matrix (matrixToUse), onAmountChange (std::move (amountChange)), onAmountDragEnd (std::move (amountDragEnd))
{
}

ModulatorList::~ModulatorList()
{
    // Rows are destroyed here explicitly; otherwise they would go last, because the vector is
    // declared before the callbacks and references.
    onAmountChange = nullptr;
    onAmountDragEnd = nullptr;
    rows.clear();
}

void ModulatorList::setState (std::vector<QuenloftCore::Mod> records, int selectedId)
{
    // Children are detached before the rows are freed, so the component never holds a pointer to a
    // deleted row.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);
    rows.clear();

    // The rows read the local record copies only while they are built, so the vector can go when
    // setState returns.
    const auto build = [this] (QuenloftCore::Mod& record)
    { rows.push_back (std::make_unique<ModulatorInstance> (sourceInfo, record, matrix, onAmountChange, onAmountDragEnd)); };
    for (auto& record : records)
        if (record.id == selectedId)
            build (record);
    for (auto& record : records)
        if (record.id != selectedId)
            build (record);

    for (auto& row : rows)
        addAndMakeVisible (*row);

    // Three records give a height of 120 px at the default 40 px row height.
    setBounds (getX(), getY(), listWidth, (int) rows.size() * rowHeight);
    repaint();
    resized();
}

void ModulatorList::resized()
{
    int y = 0;
    for (auto& row : rows)
    {
        // Rows below the list's height get zero height instead of spilling out.
        const auto h = std::clamp (getHeight() - y, 0, rowHeight);
        row->setBounds (0, y, getWidth(), h);
        y += h;
    }
}

void ModulatorList::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (sourceInfo.colour (43));
    g.fillRoundedRectangle (bounds, 4.0f);

    // Theme 0 uses a faint white outline; every other theme uses a palette colour.
    g.setColour (sourceInfo.currentTheme() == 0 ? juce::Colours::white.withAlpha ((juce::uint8) 13) : sourceInfo.colour (47));
    // Inset by 1 px so the 1 px stroke lies inside the bounds, with its size clamped at zero for a
    // tiny list.
    const auto inner = juce::Rectangle<float> (1.0f, 1.0f, std::max (0.0f, bounds.getWidth() - 2.0f),
                                               std::max (0.0f, bounds.getHeight() - 2.0f));
    g.drawRoundedRectangle (inner, 4.0f, 1.0f);
}
