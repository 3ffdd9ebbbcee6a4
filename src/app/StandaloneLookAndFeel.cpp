/*
 * Sets up a black and white look: colours for windows, menus, buttons, combo boxes, lists and
 * scroll bars. It draws no resizable frame and fills the title bar black, with no title text or
 * icon. Document windows get only a close button, drawn as a white cross scaled into a square the
 * size of the button's height.
 */
#include "app/StandaloneLookAndFeel.h"

Standalone_LNF::Standalone_LNF()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::black);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x40));
    setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::black);
    setColour (juce::ScrollBar::thumbColourId, juce::Colours::white);
}

Standalone_LNF::~Standalone_LNF() = default;

// Drawing nothing leaves the window without a visible border around its content.
void Standalone_LNF::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}

void Standalone_LNF::drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics& g, int width, int height,
                                                 int, int, const juce::Image*, bool)
{
    g.setColour (juce::Colours::black);
    g.fillRect (0, 0, width, height);
}

juce::Button* Standalone_LNF::createDocumentWindowButton (int buttonType)
{
    class DocumentWindowButton : public juce::Button
    {
    public:
        explicit DocumentWindowButton (juce::Path pathToDraw)
            : juce::Button ("close"), shape (std::move (pathToDraw))
        {
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }

        ~DocumentWindowButton() override = default;

        void paintButton (juce::Graphics& g, bool, bool) override
        {
            g.setColour (juce::Colours::white);

            // The cross fits the height-sized square centred in the button, shrunk by 30 % of the height
            // on every side; the button's width only moves that square.
            const int w = getWidth();
            const int h = getHeight();
            const float hf = (float) h;
            // For w 100 and h 30 the side is 12, and the square sits at x 35 + 9 = 44, y 9; jmax
            // keeps a negative height from giving a negative side.
            const float side = juce::jmax (0.0f, hf - 0.6f * hf);
            const juce::Rectangle<float> target ((float) ((w - h) / 2) + 0.3f * hf, 0.3f * hf, side, side);

            const auto bounds = shape.getBounds();
            juce::AffineTransform transform;

            // A square of no size or a path of no extent keeps the identity transform instead of
            // scaling by a zero or infinite factor.
            if (side > 0.0f && bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
                transform = shape.getTransformToScaleToFit (target, true);

            g.fillPath (shape, transform);
        }

    private:
        juce::Path shape;
    };

    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr;

    juce::Path cross;
    // Two strokes 0.15 wide across the unit square; the fit in paintButton scales the whole
    // outline with its proportions kept, stroke width included.
    cross.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.15f);
    cross.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.15f);
    return new DocumentWindowButton (cross);
}
