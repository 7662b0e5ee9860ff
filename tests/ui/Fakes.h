#pragma once
// Recorders in place of the modal world around the main window.

#include <ClockHandling.h>
#include <EventGuard.h>
#include <Globals.h>
#include <IniFile.h>
#include <PointerTrap.h>
#include <Services.h>
#include <SleepInhibitor.h>
#include <SoundRun.h>
#include <calendarfunctions.h>
#include <uhr3form01.h>

#include <QAction>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct RecordingMessageBoxes : MessageBoxes
{
    struct Box
    {
        std::string kind, caption, text;
    };
    std::vector<Box> boxes;
    std::function<void()> whileErrorShown; // runs while an error box is open
    void Information(QWidget*, const QString& text) override
    {
        boxes.push_back({"information", "Information", text.toStdString()});
    }
    void Plain(QWidget*, const QString& caption, const QString& text) override
    {
        boxes.push_back({"plain", caption.toStdString(), text.toStdString()});
    }
    void Error(QWidget*, const QString& text) override
    {
        if (whileErrorShown) {
            whileErrorShown();
        }
        boxes.push_back({"error", "", text.toStdString()});
    }
};

struct RecordingDialogs : DialogRunner
{
    std::vector<std::string> shown; // object names of the dialogs shown
    std::function<void(QDialog&)> whileShown;
    int Exec(QDialog& dialog) override
    {
        shown.push_back(dialog.objectName().toStdString());
        if (whileShown) {
            whileShown(dialog);
        }
        return QDialog::Accepted;
    }
};

struct RecordingHelp : HelpViewer
{
    bool succeeds = true;
    int calls = 0;
    bool ShowContents() override
    {
        ++calls;
        return succeeds;
    }
};

struct RecordingSounds : AlarmSounds
{
    std::vector<std::pair<bool, bool>> starts; // (WithSound, WithSpeaker)
    int terminations = 0;
    bool StopRequested = false;
    std::vector<bool> clicks, errors; // the DevicePresent argument of each call
    std::function<void()> failStart;  // throws from StartAlarmSounds when set
    void StartAlarmSounds(bool WithSound, bool WithSpeaker) override
    {
        starts.emplace_back(WithSound, WithSpeaker);
        if (failStart) {
            failStart();
        }
    }
    void RequestStop(bool WithSpeaker) override
    {
        StopRequested = true;
        terminations += WithSpeaker ? 1 : 0;
    }
    // The run is over, as a real run reports it.
    void End()
    {
        StopRequested = false;
        ReportEnded();
    }
    void PlayClickSound(bool DevicePresent) override { clicks.push_back(DevicePresent); }
    void PlayErrorSound(bool DevicePresent) override { errors.push_back(DevicePresent); }
};

struct RecordingPointer : platform::PointerTrap
{
    std::vector<QPoint> moves;
    std::optional<QRect> confined; // the rectangle held now
    int releases = 0;
    void MoveTo(const QPoint& p) override { moves.push_back(p); }
    // The pointer stays where it was last put.
    QPoint Position() const override { return moves.empty() ? QPoint() : moves.back(); }
    void Confine(const QRect& r, QWindow*) override { confined = r; }
    void Release() override
    {
        ++releases;
        confined.reset();
    }
};

struct RecordingTray : TrayIconHost
{
    bool available = true;
    bool shown = false;
    int adds = 0;
    QString tip;
    std::function<void(TrayEvent)> onEvent;
    bool IsAvailable() const override { return available; }
    void Add(const QIcon&, const QString& t, std::function<void(TrayEvent)> handler) override
    {
        ++adds;
        shown = true;
        tip = t;
        onEvent = std::move(handler);
    }
    void Remove() override { shown = false; }
    void SetTip(const QString& t) override
    {
        if (shown) {
            tip = t;
        }
    }
};

struct RecordingInhibitor : platform::SleepInhibitor
{
    bool held = false;
    void Hold() override { held = true; }
    void Release() override { held = false; }
    bool IsHeld() const override { return held; }
};

// A main window with recorders, a private settings folder and default
// settings, created the way the program creates it.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("APPDATA", config.path().toLocal8Bit()); // the same on Windows
        SetClockSource([this] { return now; });
        MutableSettings().SpeakerEnabled = true;
        MutableSettings().SoundEnabled = true;
        MutableSettings().SoundCardPresent = true;
        MutableSettings().MaxHours = 11;
        ResetFileReplacer();
        services = Services{&messages, &dialogs, &help, &pointer, &sounds, &tray, &inhibitor};
    }
    void TearDown() override
    {
        run.reset(); // joins a chord thread still running
        window.reset();
        FreeGlyphs();
        ResetClockSource();
        ResetFileReplacer();
    }
    // Sets the clock to a moment of 16.12.2026.
    void at(int h, int m, int s, int ms = 0)
    {
        now = EncodeDate(2026, 12, 16) + MakeTime(h, m, s, ms);
    }
    std::string planned() const { return ReadPlannedAlarm(); }
    // An armed alarm at 10:10:27 that the next tick fires.
    TUhrFormular& fired()
    {
        WritePlannedAlarm(""); // no alarm of an earlier round to take over
        at(10, 3, 27);
        TUhrFormular& w = create();
        w.EditMinDblClick();
        w.Einschalten1->trigger();
        at(10, 11, 0);
        // As the timer does: an error in the tick is shown, not thrown.
        Guarded(&w, &messages, [&w] { w.TimerTimer(); });
        return w;
    }
    // The program's own sound run on the given drum-roll player, reporting
    // its ends and errors to the window the way the program wires it.
    void useSoundRun(MediaPlayer& player)
    {
        run = std::make_unique<TSoundRun>(player, nullptr);
        services.sounds = run.get();
    }
    TUhrFormular& create()
    {
        // One window per process in the program: its entry and flags start afresh.
        window.reset();
        window = std::make_unique<TUhrFormular>(services);
        // The test steps the clock and ticks by hand.
        window->Timer->stop();
        Guarded(window.get(), services.messages, [this] { window->FormCreate(); });
        return *window;
    }

    QTemporaryDir config;
    TDateTime now = EncodeDate(2026, 12, 16) + MakeTime(10, 3, 27, 500);
    RecordingMessageBoxes messages;
    RecordingDialogs dialogs;
    RecordingHelp help;
    RecordingPointer pointer;
    RecordingSounds sounds;
    RecordingTray tray;
    RecordingInhibitor inhibitor;
    Services services;
    std::unique_ptr<TUhrFormular> window;
    std::unique_ptr<TSoundRun> run; // with useSoundRun
};
