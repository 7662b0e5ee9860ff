// The alarm controller: creation and close of the window, the tick, arming,
// disarming, clearing and firing, and the crash check at start.

#include "uhr3form01.h"

#include "CrashBox.h"
#include "DurationText.h"
#include "MausHandling.h"
#include "Texts.h"

#include <Autostart.h>
#include <ClockHandling.h>
#include <DateTimeText.h>
#include <Globals.h>
#include <PointerTrap.h>
#include <SleepInhibitor.h>
#include <StringHandling.h>
#include <WallClockTimer.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>

std::unique_ptr<QPixmap> ClearGlyph;
std::unique_ptr<QPixmap> TrayGlyph;

void FreeGlyphs()
{
    ClearGlyph.reset();
    TrayGlyph.reset();
}

namespace {
using namespace Texts;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}
} // namespace

QIcon ClearIcon()
{
    return ClearGlyph ? QIcon(*ClearGlyph) : QIcon();
}
QIcon TrayIcon()
{
    return TrayGlyph ? QIcon(*TrayGlyph) : QIcon();
}

void TUhrFormular::BindControllerEvents()
{
    // An error of the tick is shown once the timer's call has returned: Qt
    // does not run a timer again inside its own call, so a box opened there
    // would stop the clock, and the check of a held pointer, until closed.
    connect(Timer, &TTickTimer::timeout, this, [this] {
        try {
            TimerTimer();
        } catch (const std::exception& error) {
            ShowTickError(QString::fromUtf8(error.what()));
        }
    });
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { Guard([this] { SpeedButton1Click(); }); });
    connect(SpeedButton1, &TSpeedButton::MouseDown, this, [this](Qt::MouseButton b, ShiftState s) {
        Guard([&] { SpeedButton1MouseDown(b, s); });
    });
    connect(SpeedButton2, &QToolButton::clicked, this,
            [this] { Guard([this] { SpeedButton2Click(); }); });
    BindEntryEvents();
    Timer->start();
}

void TUhrFormular::ShowTickError(const QString& text)
{
    // One box at a time; an error of a later tick follows once it is closed.
    tickErrors_.append(text);
    if (tickErrors_.size() > 1) {
        return;
    }
    QTimer::singleShot(0, this, [this] {
        while (!tickErrors_.isEmpty()) {
            ShowHandlerError(this, services_.messages, tickErrors_.front());
            tickErrors_.removeFirst();
        }
    });
}

void TUhrFormular::FormCreate()
{
    ShowLook(Look::Created);

    // The fields get an empty context menu: a right click opens nothing and
    // stays free for the step-down gesture.
    PopupMenu1AutoPopup = true;
    for (TTimeEdit* edit : {EditStd, EditMin, EditInStd, EditInMin}) {
        edit->setContextMenuPolicy(Qt::PreventContextMenu);
    }

    ClearGlyph = std::make_unique<QPixmap>(LoadTransparentBitmap(QStringLiteral(":/LOESCH")));
    SpeedButton2->setIcon(ClearIcon());
    TrayGlyph = std::make_unique<QPixmap>(LoadTransparentBitmap(QStringLiteral(":/ICON")));

    SetCaptionForSounds(Config.SpeakerEnabled || Config.SoundEnabled);

    CheckCrashData();
}

void TUhrFormular::SetCaptionForSounds(bool anySoundOn)
{
    if (anySoundOn) {
        setWindowTitle(QStringLiteral("Tirilo ..."));
    } else {
        services_.messages->Information(this, AllSoundsOff);
        setWindowTitle(QStringLiteral("Mirilo ..."));
    }
}

void TUhrFormular::KeepAwake(bool armed)
{
    if (armed) {
        services_.inhibitor->Hold();
    } else {
        services_.inhibitor->Release();
    }
}

bool TUhrFormular::FormCloseQuery()
{
    return !SpeedButton1->Down();
}

void TUhrFormular::FormClose()
{
    HideTrayIcon();
}

void TUhrFormular::TimerTimer()
{
    // A menu of ours may have taken the pointer while it was open; once it
    // has closed, an alarm's confinement is taken back.
    if (QApplication::activePopupWidget() == nullptr) {
        services_.pointer->Reassert();
        // Only a held pointer is checked each second; a pointer merely put
        // on a button follows the window's own move events.
        if (pointerHeld_ || trapAwaitsMap_) {
            FollowPointer();
        }
    }

    const TDateTime now = Now();
    const TDateTime t = now - static_cast<double>(WholeDays(now));
    QString clock = qs(TwoDigits(HourOfTime(t))) + QLatin1Char(':') +
                    qs(TwoDigits(MinuteOfTime(t))) + QStringLiteral("  ");
    if (flags.BlinkPhase) {
        flags.BlinkPhase = false;
    } else {
        clock[2] = QLatin1Char(' ');
        flags.BlinkPhase = true;
    }
    TimeText->setText(clock);

    if (CurrentSituation() != Situation::Armed) {
        return;
    }
    if (TimeReached(entry.AlarmTime)) {
        FireAlarm();
    } else {
        UpdateCountdown();
        SleepWhileHidden();
    }
}

void TUhrFormular::SleepWhileHidden()
{
    if (isVisible() && !isMinimized()) {
        return;
    }
    // The countdown's texts change when the time left falls below its whole
    // minute; with less than a minute left, that moment is the alarm's.
    const std::int64_t left = RoundedMilliseconds(TimeSub(entry.AlarmTime, Now()));
    const std::int64_t toNextChange = left % 60'000;
    Timer->SleepUntilTickAfter(platform::WallClockNowMs() + toNextChange);
}

void TUhrFormular::UpdateCountdown()
{
    entry.Duration = TimeDiff(entry.AlarmTime, Now());
    // The fields change once a minute: the other ticks leave them, their
    // cursor and any selection alone, and draw nothing.
    SetChangedText(EditInStd, DurationHoursText(entry.Duration));
    SetChangedText(EditInMin, qs(TwoDigits(MinuteOfTime(entry.Duration))));
    RefreshTrayTip(QStringLiteral("  noch  ") + EditInStd->text() + QStringLiteral(" Std   ") +
                   EditInMin->text() + QStringLiteral(" Min  "));
}

void TUhrFormular::FireAlarm()
{
    // A dialog of ours left open would block the stop button: closed first,
    // the way its own close would (the settings dialog stores its values).
    CloseOurDialogs();

    KeepAwake(false);
    RemoveAutostartEntry();
    if (Config.SoundEnabled || Config.SpeakerEnabled) {
        flags.Ringing = true;
        ShowLook(Look::Sounding);
    } else {
        ShowLook(Look::Silent);
    }

    // A drum roll that cannot be played is reported, but only after the
    // window is back in front with the pointer on the stop button: the
    // chords still ring, and the user must be able to stop them.
    std::exception_ptr soundError;
    try {
        StartAlarmSounds(Config.SoundEnabled, Config.SpeakerEnabled);
    } catch (...) {
        soundError = std::current_exception();
    }

    // Out of sight in the taskbar or the tray, the window is placed anew by
    // the window manager as it comes back.
    const bool comingBack = windowHandle() != nullptr && (isMinimized() || !isVisible());
    if (isMinimized()) {
        showNormal();
    }
    if (!isVisible()) {
        show();
    }
    BringOntoScreen();
    raise();
    activateWindow();
    HideTrayIcon();

    if (comingBack) {
        TrapPointer();
    } else {
        PutPointerOn(SpeedButton1);
        HoldPointer();
    }
    if (soundError) {
        std::rethrow_exception(soundError);
    }
}

void TUhrFormular::SwitchOn()
{
    // Armed from here on, even should the planned alarm fail to be written.
    KeepAwake(true);
    WritePlannedAlarm(DateTimeToStr(entry.AlarmTime));

    EditStd->setText(qs(TwoDigits(HourOfTime(entry.AlarmTime))));
    EditMin->setText(qs(TwoDigits(MinuteOfTime(entry.AlarmTime))));
    ShowLook(Look::Armed);

    // Should the session end while armed, the program comes back at the next
    // login to report the alarm. A failed write is reported; the alarm stays
    // armed.
    PlaceAutostartEntry(QCoreApplication::applicationFilePath().toStdString());
}

void TUhrFormular::SwitchOff()
{
    KeepAwake(false);
    RemoveAutostartEntry();
    HideTrayIcon();
    // The down state is the caller's: a click has already raised the button,
    // the menu raises it after this.
    ShowLook(Look::Disarmed);
    WritePlannedAlarm("");
}

void TUhrFormular::ClearInput()
{
    Label2->setText(QStringLiteral("um .. "));
    Label3->setText(QStringLiteral("in .."));
    for (TTimeEdit* edit : {EditInMin, EditInStd, EditMin, EditStd}) {
        edit->clear();
    }
    ShowLook(Look::Empty);
}

void TUhrFormular::SpeedButton1Click()
{
    PlayClickSound(Config.SoundCardPresent);
    if (flags.Ringing) {
        StopRequest(true);
    } else if (SpeedButton1->Down()) {
        SwitchOn();
    } else {
        SwitchOff();
    }
}

void TUhrFormular::Einschalten1Click()
{
    SwitchOn();
}

void TUhrFormular::Abstellen1Click()
{
    if (flags.Ringing) {
        StopRequest(false);
    } else if (SpeedButton1->Down()) {
        SwitchOff();
        SpeedButton1->SetDown(false);
    }
}

void TUhrFormular::Lschen1Click()
{
    ClearFocus();
    if (!SpeedButton1->isEnabled() || !SpeedButton1->Down()) {
        ClearInput();
    }
}

void TUhrFormular::SpeedButton2Click()
{
    PlayClickSound(Config.SoundCardPresent);
    if (SpeedButton1->Down() && SpeedButton1->isEnabled()) {
        MinimiseToTray();
    } else {
        ClearInput();
        FreePointer();
    }
}

void TUhrFormular::ClearFocus()
{
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
}

void TUhrFormular::CheckCrashData()
{
    std::string text = ReadPlannedAlarm();
    if (text.size() > 255) {
        text.resize(255);
    }
    if (text.empty()) {
        return;
    }

    TDateTime planned = 0;
    try {
        planned = StrToDateTime(text);
    } catch (const EConvertError&) {
        WritePlannedAlarm("");
        services_.messages->Plain(
            this, QStringLiteral("Problemmeldung"),
            QStringLiteral("Falsches Zeitformat in tirilo.ini; Problem  behoben!"));
        return;
    }

    TForm1 box(this);
    box.Label2->setText(qs(text));
    if (Now() >= planned) {
        box.setWindowTitle(QStringLiteral("Leider verpaßt!"));
        box.Label1->setText(QStringLiteral("Tirilo ...   hat Sie "));
        box.Label4->setText(QStringLiteral("leider zum Zeitpunkt"));
        box.Label3->setText(QStringLiteral("nicht wecken können!"));
    } else {
        box.setWindowTitle(QStringLiteral("Noch nicht verpaßt!"));
        box.Label1->setText(QStringLiteral("Der Wecktermin steht "));
        box.Label4->setText(QStringLiteral("noch aus! Zeitpunkt:"));
        box.Label3->setText(QStringLiteral("Termin wird übernommen."));
        ShowLook(Look::TakenOver);

        entry.AlarmTime = planned;
        EditStd->setText(qs(TwoDigits(HourOfTime(entry.AlarmTime))));
        EditMin->setText(qs(TwoDigits(MinuteOfTime(entry.AlarmTime))));
        Label2->setText(IsTomorrow(entry.AlarmTime) ? QStringLiteral("morgen")
                                                    : QStringLiteral("heute"));
        entry.BaseTime = MinuteFloor(Now(), 0);
        entry.Duration = TimeDiff(entry.BaseTime, entry.AlarmTime);
        EditInStd->setText(DurationHoursText(entry.Duration));
        EditInMin->setText(qs(TwoDigits(MinuteOfTime(entry.Duration))));
    }
    services_.dialogs->Exec(box);
}

void TUhrFormular::PutPointerOn(QWidget* button)
{
    CentreMouseOn(*services_.pointer, button);
    pointerButton_ = button;
    // Where it landed: a held rectangle not yet moved with the window can
    // stop it short, and it is to be put on the button again all the same.
    pointerPutAt_ = services_.pointer->Position();
}

QRect TUhrFormular::HeldRect() const
{
    // The rectangle is made for a frame and a caption of a given size; with
    // another frame (or none) it can cut the buttons off. It always takes in
    // the whole of the alarm and the clear button, so the pointer can be
    // freed with the mouse.
    // Everything in the desktop's pixels, from where the windows really are.
    const platform::PointerTrap& trap = *services_.pointer;
    // The rectangle of a widget's inside with margins around it.
    const auto onScreen = [&trap](const QWidget* widget, const QMargins& around) {
        return QRect(WidgetPointOnScreen(trap, widget, QPoint(-around.left(), -around.top())),
                     WidgetPointOnScreen(trap, widget,
                                         QPoint(widget->width() + around.right(),
                                                widget->height() + around.bottom())) -
                         QPoint(1, 1));
    };
    QPoint topLeft;
    QPoint bottomRight;
    FormRectOnScreen(trap, this, topLeft, bottomRight, -10, -60);
    QRect held(topLeft, bottomRight - QPoint(1, 1));
    for (const QWidget* button :
         {static_cast<const QWidget*>(SpeedButton1), static_cast<const QWidget*>(SpeedButton2)}) {
        held |= onScreen(button, QMargins());
    }
    // A message box of ours open meanwhile (a drum roll that cannot play,
    // say) is taken in with its frame, so that its button can be clicked.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(top) != nullptr && top->isVisible()) {
            const QWindow* handle = top->windowHandle();
            held |= onScreen(top, handle != nullptr ? handle->frameMargins() : QMargins());
        }
    }
    return held;
}

void TUhrFormular::HoldPointer()
{
    const bool resting =
        pointerButton_ != nullptr && services_.pointer->Position() == pointerPutAt_;
    heldRect_ = HeldRect();
    ClipMouse(*services_.pointer, heldRect_.left(), heldRect_.top(), heldRect_.right() + 1,
              heldRect_.bottom() + 1, windowHandle());
    pointerHeld_ = true;
    // Put on a button and not moved since: put there again, where the
    // button is now. The window may have been placed between the two (a
    // window shown from the tray is framed and placed by the window
    // manager meanwhile), and the new rectangle may have taken the pointer
    // along to its edge.
    if (resting) {
        PutPointerOn(pointerButton_);
    }
}

bool TUhrFormular::InPlace() const
{
    const QWindow* handle = windowHandle();
    if (handle == nullptr) {
        return true;
    }
    if (!handle->isExposed()) {
        return false;
    }
    // Mapped, the window may still be on its way: openbox lets a window come
    // back from the taskbar in an animation from the screen's bottom edge.
    // Meanwhile the desktop's view of its place differs from the place it is
    // given (by up to a pixel per scale step, in a scaled program).
    const qreal scale = handle->devicePixelRatio();
    const QPoint given = handle->mapToGlobal(QPoint(0, 0)) * scale;
    const QPoint seen = services_.pointer->ScreenPoint(handle, QPoint(0, 0));
    return (seen - given).manhattanLength() <= 2 * static_cast<int>(std::ceil(scale));
}

void TUhrFormular::TrapPointer()
{
    // A window coming back from the taskbar or the tray has no place on the
    // screen until the window manager has mapped it and moved it there: the
    // pointer goes to the stop button once, when the window is in place,
    // not first where the window seems to be on its way. A window manager
    // that never settles is given two seconds.
    if (!trapAwaitsMap_) {
        trapAwaitsMap_ = true;
        trapWait_.start();
    }
    if (!InPlace() && !trapWait_.hasExpired(2000)) {
        if (trapPoll_ == nullptr) {
            trapPoll_ = new QTimer(this);
            trapPoll_->setSingleShot(true);
            trapPoll_->setInterval(50);
            connect(trapPoll_, &QTimer::timeout, this, [this] { FollowPointer(); });
        }
        trapPoll_->start();
        return;
    }
    trapAwaitsMap_ = false;
    PutPointerOn(SpeedButton1);
    HoldPointer();
}

void TUhrFormular::FreePointer()
{
    trapAwaitsMap_ = false;
    pointerHeld_ = false;
    pointerButton_ = nullptr;
    UnclipMouse(*services_.pointer);
}

void TUhrFormular::FollowPointer()
{
    if (!isVisible()) {
        return;
    }
    if (trapAwaitsMap_) {
        TrapPointer();
        return;
    }
    // The rectangle is held anew first (which also puts a pointer resting
    // on its button back there): the old one would stop the pointer at its
    // edge on the way to the button.
    if (pointerHeld_ && HeldRect() != heldRect_) {
        HoldPointer();
        return;
    }
    // Put on a button and not moved since: put there again, where the
    // button is now.
    if (pointerButton_ != nullptr && services_.pointer->Position() == pointerPutAt_ &&
        ButtonCentreOnScreen(*services_.pointer, pointerButton_) != pointerPutAt_) {
        PutPointerOn(pointerButton_);
    }
}

void TUhrFormular::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    FollowPointer();
}

void TUhrFormular::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    Timer->WakeEachSecond();
    FollowPointer();
}

void TUhrFormular::CloseOurDialogs()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog != nullptr && qobject_cast<QMessageBox*>(top) == nullptr &&
            dialog->isVisible()) {
            // Their one button is OK: none of them has a cancel.
            dialog->accept();
        }
    }
}

void TUhrFormular::BringOntoScreen()
{
    // Partly off the screen (moved there by the user or the window manager),
    // the stop and clear buttons could be out of reach: the window goes
    // wholly onto the screen it mostly lies on.
    const QRect frame = frameGeometry();
    const QScreen* on = QGuiApplication::screenAt(frame.center());
    if (on == nullptr) {
        on = screen();
    }
    if (on == nullptr) {
        return;
    }
    const QRect room = on->availableGeometry();
    const int x =
        std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
    const int y =
        std::clamp(frame.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
    if (x != frame.x() || y != frame.y()) {
        move(x, y);
    }
}

void TUhrFormular::WatchScreens()
{
    const auto watch = [this](const QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &TUhrFormular::ScreensChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, &TUhrFormular::ScreensChanged);
    };
    for (const QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](const QScreen* screen) {
        watch(screen);
        ScreensChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &TUhrFormular::ScreensChanged);
}

void TUhrFormular::ScreensChanged()
{
    // A screen that shrinks or goes while the pointer is held could leave the
    // stop button, and with it the held rectangle, out of reach: the window
    // comes wholly onto a screen again, once the toolkit has moved its
    // windows to the screens that are left, and the rectangle follows it.
    // The change has moved the pointer too (the server keeps it on the
    // smaller screen): it goes to its button again, where the window is now.
    QTimer::singleShot(0, this, [this] {
        if (pointerHeld_ && isVisible()) {
            BringOntoScreen();
            pointerPutAt_ = services_.pointer->Position();
            FollowPointer();
        }
    });
}

bool TUhrFormular::eventFilter(QObject* watched, QEvent* event)
{
    // The window mapped: a pointer waiting for it is put on the stop button.
    if (trapAwaitsMap_ && event->type() == QEvent::Expose && watched == windowHandle()) {
        QTimer::singleShot(0, this, [this] { FollowPointer(); });
    }
    // A message box that comes, moves, grows or goes while the pointer is held: the
    // held rectangle takes it in, once it has been placed.
    if (pointerHeld_ && qobject_cast<QMessageBox*>(watched) != nullptr &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
         event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        QTimer::singleShot(0, this, [this] { FollowPointer(); });
    }
    return QMainWindow::eventFilter(watched, event);
}
