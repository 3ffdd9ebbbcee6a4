#pragma once

class SourceInfo;

// A control that follows the colour theme. The theme source calls manageColors() on the message
// thread after every theme change; an implementation reads its colours again and repaints.
class PaletteListener
{
public:
    virtual ~PaletteListener() = default;
    virtual void manageColors() = 0;
};

// Keeps one listener on the theme source's list for its own lifetime. Owners declare it as their
// last member: it is built once everything else exists and goes before anything else does, so no
// theme change reaches a half-built or half-destroyed owner. Registering a listener that is already
// on the list adds nothing; destroying any registration of it takes it off.
class PaletteListenerRegistration
{
public:
    PaletteListenerRegistration (SourceInfo& source, PaletteListener* listener);
    ~PaletteListenerRegistration();

    PaletteListenerRegistration (const PaletteListenerRegistration&) = delete;
    PaletteListenerRegistration& operator= (const PaletteListenerRegistration&) = delete;

private:
    SourceInfo* source;
    PaletteListener* listener;
};
