#include "app/StandaloneApp.h"

#include "library/FactoryContent.h"
#include "library/LibraryFolders.h"

StandaloneFilterApp::StandaloneFilterApp()
{
    appProperties.setStorageParameters (settingsOptions());
}

StandaloneFilterApp::~StandaloneFilterApp() = default;

juce::PropertiesFile::Options StandaloneFilterApp::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quenloft";
    options.filenameSuffix = ".settings";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = LibraryFolders::applicationDataFolder().getFullPathName();
   #endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

std::unique_ptr<juce::StandalonePluginHolder> StandaloneFilterApp::createPluginHolder()
{
    return createPluginHolder (*appProperties.getUserSettings());
}

std::unique_ptr<juce::StandalonePluginHolder> StandaloneFilterApp::createPluginHolder (juce::PropertiesFile& settings)
{
    // A fresh account may have no configuration folder yet, and the properties file does not make
    // one: every save would then fail without a word.
    settings.getFile().getParentDirectory().createDirectory();

    return std::make_unique<juce::StandalonePluginHolder> (&settings,
                                                           false,
                                                           juce::String(),
                                                           nullptr,
                                                           juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                           false);
}

void StandaloneFilterApp::initialise (const juce::String&)
{
    quitSignals = std::make_unique<QuitSignalWatcher> ([this] { systemRequestedQuit(); });
    // Before the processor exists: its preset model scans the presets root as it is built.
    FactoryContent::installIfMissing();

    auto holder = createPluginHolder();
    AudioOutputWatch::openFirstWorkingDevice (holder->deviceManager);

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        mainWindow = nullptr;
        pluginHolder = std::move (holder);
        return;
    }

    mainWindow = std::make_unique<ORStandaloneFilterWindow> (std::move (holder));
    mainWindow->setVisible (true);
}

void StandaloneFilterApp::shutdown()
{
    pluginHolder = nullptr;
    mainWindow = nullptr;
    appProperties.saveIfNeeded();

    // Kept until here so that a signal arriving while the state is written cannot cut the write
    // short; nothing polls the flag any more.
    quitSignals = nullptr;
}

void StandaloneFilterApp::systemRequestedQuit()
{
    if (pluginHolder != nullptr)
        pluginHolder->savePluginState();

    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    // Oldest first, each told to leave with result 0; the quit comes on a later attempt, once the
    // dismissed components are gone.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quit();
}

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneFilterApp();
}
