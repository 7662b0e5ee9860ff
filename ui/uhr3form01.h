#pragma once
// The main window: the clock, the two entry rows, the alarm and clear
// buttons and the menus. Its public face is what main, the tray and the
// tests need: creation and close, the controller's operations and the
// handlers the controls are bound to, and the controls themselves.
//
// Where each part lives:
// - uhr3form01_layout.cpp: the design, the menus and their shortcuts, help,
//   about and the settings dialog, the close event.
// - uhr3form01_control.cpp: creation, close, the tick, arming, disarming,
//   clearing, firing, the crash check at start, the pointer at an alarm.
// - uhr3form01_entry.cpp: the time-entry gestures on the four fields and the
//   spin buttons.
// - uhr3form01_sound.cpp: sound runs, their stop, end and test.
// - uhr3form01_tray.cpp: the tray icon.
// - uhr3form01_looks.cpp with Looks.h: the control states of each
//   situation, and the situation read from the flags and the alarm button.
// - Services.h: the world outside the window (boxes, dialogs, help, pointer,
//   sounds, tray, sleep lock); Controls.h: the kinds of its controls.

#include "Controls.h"
#include "EventGuard.h"
#include "Looks.h"
#include "Services.h"
#include "TickTimer.h"

#include <AlarmState.h>
#include <ClockHandling.h>

#include <QElapsedTimer>
#include <QKeySequence>
#include <QMainWindow>
#include <QPixmap>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QScreen;
class QShortcut;
class QTimer;

// The two glyphs of the second button, loaded when the window is created and
// freed at shutdown; a button given one keeps its own copy.
extern std::unique_ptr<QPixmap> ClearGlyph;
extern std::unique_ptr<QPixmap> TrayGlyph;
void FreeGlyphs();
QIcon ClearIcon();
QIcon TrayIcon();

class TUhrFormular : public QMainWindow
{
    Q_OBJECT
public:
    explicit TUhrFormular(const Services& services, QWidget* parent = nullptr);
    ~TUhrFormular() override;

    // Creation handler: runs once after the design is built, before the
    // window is first shown. Errors are shown in the standard error box.
    void FormCreate();
    bool FormCloseQuery();

    // Places the window in the middle of the desktop.
    void CentreOnDesktop();
    // The screen the window is on, or else the first.
    QScreen* Desktop() const;

    // The controller: the tick, arming, disarming, clearing, firing.
    void TimerTimer();
    void FireAlarm();
    void SwitchOn();
    void SwitchOff();
    void ClearInput();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton1MouseDown(Qt::MouseButton Button, ShiftState Shift);

    void MinimiseToTray();
    // At shutdown, before the sound run goes: from here on the window
    // reaches no run, and its sounds are none.
    void ReleaseSounds();

    // Time entry: the gestures on the four fields and the spin arrows.
    void EditStdDblClick();
    void EditMinDblClick();
    void EditInStdDblClick();
    void EditInMinDblClick();
    void EditStdMouseDown(Qt::MouseButton Button, ShiftState Shift);
    void EditMinMouseDown(Qt::MouseButton Button, ShiftState Shift);
    void EditInStdMouseDown(Qt::MouseButton Button, ShiftState Shift);
    void EditInMinMouseDown(Qt::MouseButton Button, ShiftState Shift);
    void SpinButton2UpClick();
    void SpinButton2DownClick();
    void SpinButton1UpClick();
    void SpinButton1DownClick();

    // Menu handlers the tests call directly; the others are reached through
    // the menu items.
    void Ausblenden2Click();
    void Lschen1Click();

    // Runs the handler of the first menu item, in menu order, that carries
    // this shortcut: when that item is disabled the key does nothing.
    void DispatchShortcut(const QKeySequence& key);
    std::vector<QAction*> MenuItemsInOrder() const;

    // Controls, named as designed.
    QLabel* IconTrayImage = nullptr;
    TPanel* Panel1 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    TSpeedButton* SpeedButton2 = nullptr;
    TTimeEdit* EditMin = nullptr;
    TSpinButton* SpinButton1 = nullptr;
    TTimeEdit* EditInMin = nullptr;
    TSpinButton* SpinButton2 = nullptr;
    TTimeEdit* EditInStd = nullptr;
    TTimeEdit* EditStd = nullptr;
    TPanel* Panel3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TPanel* Panel2 = nullptr;
    TClockText* TimeText = nullptr;
    TTickTimer* Timer = nullptr;

    QMenu* Datei1 = nullptr;
    QAction* Einschalten1 = nullptr;
    QAction* Ausblenden2 = nullptr;
    QAction* Abstellen1 = nullptr;
    QAction* Lschen1 = nullptr;
    QAction* berprfen1 = nullptr;
    QAction* Einstellungen1 = nullptr;
    QAction* Beenden1 = nullptr;
    QMenu* Hilfe1 = nullptr;
    QAction* Inhalt1 = nullptr;
    QAction* Info1 = nullptr;

    // The alarm entry and the controller's flags: the gestures, the tick and
    // the crash check read and write these, and nothing else holds them.
    Entry entry;
    AlarmFlags flags;

signals:
    // The window has closed for good; the application ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Minimised or not: a window back from the taskbar loses the minimise
    // function it was given to get there, and its clock blinks again.
    void changeEvent(QEvent* event) override;
    // The window manager maps, frames and moves the window when it likes,
    // also after the pointer was put on a button or held: see FollowPointer.
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormClose();
    void UpdateCountdown();
    // Hidden and armed, only the tray's countdown changes, once a minute:
    // the timer sleeps until then or until the alarm is due.
    void SleepWhileHidden();
    void CheckCrashData();

    // Sound runs: the stop request, the end of the run, the test.
    void StopRequest(bool fromAlarmButton);
    // The run's Ended report: the sound run is over.
    void EndAlarm();
    void BindSoundReports();
    void StartAlarmSounds(bool WithSound, bool WithSpeaker);
    void PlayClickSound(bool DevicePresent);
    void PlayErrorSound(bool DevicePresent);

    // The tray icon.
    void AllowMinimising(bool allowed);
    void ShowTrayIcon(const QString& Tip);
    void HideTrayIcon();
    void TrayMessage(TrayEvent event);
    void ToggleWindow();
    void RefreshTrayTip(const QString& tip);

    void ShowAlarmFields();
    void InputReady();
    void EditInStdKeyPress(QKeyEvent* event);

    // Menu handlers reached through their items only.
    void Einschalten1Click();
    void Abstellen1Click();
    void berprfen1Click();
    void Einstellungen1Click();
    void Beenden1Click();
    void Inhalt1Click();
    void Info1Click();

    // The frame the window manager puts around the window (none before the
    // window is first shown).
    QMargins FrameMargins() const;
    // Shows a dialog of ours modally, in the middle of the desktop.
    void ShowCentred(QDialog& dialog);

    // Sets the controls as the look's row says; its empty cells are left.
    void ShowLook(const Look& look);
    Situation CurrentSituation() const;
    void BuildDesign();
    void BuildMenus();
    void BindEvents();
    void BindControllerEvents();
    void BindEntryEvents();
    void ClearFocus();
    // "Tirilo ..." while a sound source is on; otherwise the message, then
    // "Mirilo ...".
    void SetCaptionForSounds(bool anySoundOn);
    // The machine stays awake while an alarm is armed.
    void KeepAwake(bool armed);
    void StepOrRefuse(StepRule step);
    void AlarmRowGesture(TTimeEdit* tested, StepRule step);
    void DurationRowGesture(TTimeEdit* tested, std::uint16_t firstMinutes, StepRule step);
    void AlarmSpinGesture(StepRule step);
    void DurationSpinGesture(StepRule step);
    QAction* AddMenuItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                         bool enabled, void (TUhrFormular::*handler)());
    template <typename F> void Guard(F&& handler)
    {
        Guarded(this, services_.messages, std::forward<F>(handler));
    }
    void ShowTickError(const QString& text);

    // The pointer at an alarm (MausHandling): put on a button, held inside
    // the window, freed. Each remembers what it did, so that FollowPointer
    // can do it again where the window really is once the window manager
    // has placed it.
    void PutPointerOn(QWidget* button);
    // The pointer on the stop button and held there, once the window is in
    // place on the screen.
    void TrapPointer();
    bool InPlace() const;
    QRect HeldRect() const;
    void HoldPointer();
    void FreePointer();
    void FollowPointer();
    void CloseOurDialogs();
    void BringOntoScreen();
    // Screens that come, go or change size.
    void WatchScreens();
    void ScreensChanged();

    Services services_;
    // Whether the empty context menu of the four fields is active.
    bool PopupMenu1AutoPopup = false;
    std::vector<QShortcut*> shortcuts_;
    QWidget* pointerButton_ = nullptr;
    QPoint pointerPutAt_;
    bool pointerHeld_ = false;
    bool trapAwaitsMap_ = false;
    QElapsedTimer trapWait_;
    QTimer* trapPoll_ = nullptr;
    QRect heldRect_;
    QStringList tickErrors_; // the first is being shown
    QMargins dialogFrame_;   // the window's frame before it hid for a dialog
};
