// Start-up and shutdown in their fixed order; everything else happens in the
// main window and the message loop.

#include <AudioOutputs.h>
#include <Autostart.h>
#include <Controls.h>
#include <EventGuard.h>
#include <FeedbackSounds.h>
#include <FontWarmup.h>
#include <Globals.h>
#include <IniFile.h>
#include <InstanceGuard.h>
#include <MausHandling.h>
#include <Services.h>
#include <SleepInhibitor.h>
#include <SoundRun.h>
#include <StartEnvironment.h>
#include <WavePlayer.h>
#include <speaker.h>
#include <uhr3form01.h>

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <memory>

namespace {

// The program speaks German whatever the desktop's language, so the standard
// buttons and boxes of Qt do too.
void loadGermanTranslations(QApplication& app, QTranslator& translator)
{
    if (translator.load(QStringLiteral("qtbase_de"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(&translator);
    }
}

// Without any lock a second copy could run beside this one unseen.
QString noLockMessage(const std::vector<std::string>& folders)
{
    QStringList places;
    for (const std::string& folder : folders) {
        places << QString::fromStdString(folder);
    }
    return QStringLiteral("Tirilo ... kann nicht feststellen, ob es bereits läuft: "
                          "Die Sperrdatei tirilo.lock lässt sich weder in %1 anlegen.")
        .arg(places.join(QStringLiteral(" noch in ")));
}

} // namespace

int main(int argc, char* argv[])
{
    platform::PrepareStartEnvironment();
    platform::FontWarmup fontWarmup;
    // The sound server's answer to "is there an output?" is on its way while
    // Qt starts; the settings ask for it below.
    platform::ConnectAudioServer();
    QApplication app(argc, argv);
    // The main window alone decides when the program ends: it hides itself
    // for the about box, the settings dialog and the tray.
    app.setQuitOnLastWindowClosed(false);
    app.setDesktopFileName(QStringLiteral("de.tirilo.Tirilo"));
    QTranslator translator;
    loadGermanTranslations(app, translator);
    // Made after the application object, so gone before it.
    const RealServices realServices;
    Services services = realServices.Get();

    // One copy per user, checked before the settings are loaded: a refused
    // copy never writes the settings file (not even a first run's defaults),
    // so the running copy's planned alarm survives. The lock falls back to the settings folder.
    platform::InstanceGuard instanceGuard(
        "tirilo",
        QFileInfo(QString::fromStdString(SettingsFilePath())).absolutePath().toStdString());
    switch (instanceGuard.Acquire()) {
    case platform::InstanceGuard::Outcome::Acquired:
        break;
    case platform::InstanceGuard::Outcome::HeldByOther: {
        // Above every window: the running copy's window stays on top, and a
        // box beneath it would make the second start look dead.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                        QStringLiteral("Tirilo ... ist bereits aktiv!"), QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
        return 0;
    }
    case platform::InstanceGuard::Outcome::Unavailable:
        services.messages->Error(nullptr, noLockMessage(instanceGuard.Folders()));
        return 1;
    }

    // The units start; only the settings store acts.
    SetAudioOutputCounter(&platform::CountAudioOutputs);
    try {
        LoadSettings();
    } catch (const IniWriteError& error) {
        services.messages->Error(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }

    // The sound subsystem: the drum roll's player, the feedback sounds and
    // the sound run, which reports its end to the window it serves.
    const std::unique_ptr<MediaPlayer> mediaPlayer1 = MakeWavePlayer();
    const std::unique_ptr<FeedbackSounds> feedback = MakeFeedbackSounds();
    auto soundRun = std::make_unique<TSoundRun>(*mediaPlayer1, feedback.get());
    services.sounds = soundRun.get();
    // While an alarm is armed the machine does not go to sleep by itself.
    const std::unique_ptr<platform::SleepInhibitor> inhibitor = platform::MakeSleepInhibitor();
    services.inhibitor = inhibitor.get();

    fontWarmup.Wait();
    QApplication::setStyle(new TStyle(QStyleFactory::create(QApplication::style()->name())));
    auto window = std::make_unique<TUhrFormular>(services);
    Guarded(window.get(), services.messages, [&] { window->FormCreate(); });
    window->CentreOnDesktop();
    window->show();
    QObject::connect(window.get(), &TUhrFormular::Closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    app.exec();

    // The units stop in reverse order: the main window's unit frees the
    // pointer and its glyphs, then the settings are written back.
    UnclipMouse(*services.pointer);
    inhibitor->Release();
    RemoveAutostartEntry();
    FreeGlyphs();
    // The speaker unit: a chord still playing ends with its chord, then the
    // speaker is silenced. The window, destroyed last, lets go of the run
    // first.
    window->ReleaseSounds();
    services.sounds = nullptr;
    soundRun.reset();
    SpeakerOff();
    try {
        SaveSettings();
    } catch (const IniWriteError& error) {
        services.messages->Error(nullptr, QString::fromUtf8(error.what()));
    }
    window.reset();
    return 0;
}
