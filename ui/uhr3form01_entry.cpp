// Time entry without typing: a left double-click on a field steps up, a right
// press steps down, the spin arrows step the minutes by one. A gesture on an
// empty field makes a first entry instead of a step; either way the other row
// is recomputed so that alarm time and duration agree.

#include "uhr3form01.h"

#include "DurationText.h"
#include "Texts.h"

#include <ClockHandling.h>
#include <Globals.h>
#include <StringHandling.h>

#include <QAction>
#include <QLabel>

namespace {
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}
} // namespace

void TUhrFormular::BindEntryEvents()
{
    auto bind = [this](TTimeEdit* edit, void (TUhrFormular::*dblClick)(),
                       void (TUhrFormular::*mouseDown)(Qt::MouseButton, ShiftState)) {
        connect(edit, &TTimeEdit::DblClick, this,
                [this, dblClick] { Guard([&] { (this->*dblClick)(); }); });
        connect(edit, &TTimeEdit::MouseDown, this,
                [this, mouseDown](Qt::MouseButton b, ShiftState s) {
                    Guard([&] { (this->*mouseDown)(b, s); });
                });
    };
    bind(EditStd, &TUhrFormular::EditStdDblClick, &TUhrFormular::EditStdMouseDown);
    bind(EditMin, &TUhrFormular::EditMinDblClick, &TUhrFormular::EditMinMouseDown);
    bind(EditInStd, &TUhrFormular::EditInStdDblClick, &TUhrFormular::EditInStdMouseDown);
    bind(EditInMin, &TUhrFormular::EditInMinDblClick, &TUhrFormular::EditInMinMouseDown);

    auto spin = [this](TSpinButton* button, void (TUhrFormular::*up)(),
                       void (TUhrFormular::*down)()) {
        connect(button, &TSpinButton::UpClick, this, [this, up] { Guard([&] { (this->*up)(); }); });
        connect(button, &TSpinButton::DownClick, this,
                [this, down] { Guard([&] { (this->*down)(); }); });
    };
    spin(SpinButton2, &TUhrFormular::SpinButton2UpClick, &TUhrFormular::SpinButton2DownClick);
    spin(SpinButton1, &TUhrFormular::SpinButton1UpClick, &TUhrFormular::SpinButton1DownClick);
}

void TUhrFormular::ShowAlarmFields()
{
    EditStd->setText(qs(TwoDigits(HourOfTime(entry.AlarmTime))));
    EditMin->setText(qs(TwoDigits(MinuteOfTime(entry.AlarmTime))));
    EditInStd->setText(DurationHoursText(entry.Duration));
    EditInMin->setText(qs(TwoDigits(MinuteOfTime(entry.Duration))));
    Label2->setText(IsTomorrow(entry.AlarmTime) ? QStringLiteral("morgen")
                                                : QStringLiteral("heute"));
}

void TUhrFormular::InputReady()
{
    ShowLook(Look::EntryReady);
}

// Every refusal of a step is answered with the error sound.
void TUhrFormular::StepOrRefuse(StepRule step)
{
    const Step stepped = step(entry, CurrentLimits());
    entry = stepped.entry;
    if (stepped.Refused) {
        PlayErrorSound(Config.SoundCardPresent);
    }
}

void TUhrFormular::AlarmRowGesture(TTimeEdit* tested, StepRule step)
{
    if (tested->text().isEmpty()) {
        entry.AlarmTime = DefaultAlarm(AlarmFillMinutes);
        InputReady();
    } else {
        StepOrRefuse(step);
    }
    entry.BaseTime = MinuteFloor(Now(), 0);
    entry.Duration = TimeDiff(entry.AlarmTime, entry.BaseTime);
    ShowAlarmFields();
}

void TUhrFormular::DurationRowGesture(TTimeEdit* tested, std::uint16_t firstMinutes, StepRule step)
{
    if (tested->text().isEmpty()) {
        entry.Duration = SetSpanMinutes(firstMinutes);
        InputReady();
    } else {
        StepOrRefuse(step);
    }
    entry.BaseTime = MinuteFloor(Now(), 0);
    entry.AlarmTime = TimeAdd(entry.BaseTime, entry.Duration);
    ShowAlarmFields();
}

void TUhrFormular::EditStdDblClick()
{
    AlarmRowGesture(EditStd, AlarmHourUp);
}
void TUhrFormular::EditMinDblClick()
{
    AlarmRowGesture(EditMin, AlarmMinuteUp10);
}
void TUhrFormular::EditInStdDblClick()
{
    DurationRowGesture(EditInStd, 10, DurationHourUp);
}
void TUhrFormular::EditInMinDblClick()
{
    DurationRowGesture(EditInMin, 10, DurationMinuteUp10);
}

// A right press acts only as the right button alone: no other button, no
// Shift, Ctrl or Alt, and not the second press of a double-click.
void TUhrFormular::EditStdMouseDown(Qt::MouseButton, ShiftState Shift)
{
    if (Shift.IsRightButtonAlone()) {
        ClearFocus();
        AlarmRowGesture(EditStd, AlarmHourDown);
    }
}

void TUhrFormular::EditMinMouseDown(Qt::MouseButton, ShiftState Shift)
{
    if (Shift.IsRightButtonAlone()) {
        ClearFocus();
        AlarmRowGesture(EditMin, AlarmMinuteDown10);
    }
}

void TUhrFormular::EditInStdMouseDown(Qt::MouseButton, ShiftState Shift)
{
    if (Shift.IsRightButtonAlone()) {
        ClearFocus();
        DurationRowGesture(EditInStd, DurationFillMinutes, DurationHourDown);
    }
}

void TUhrFormular::EditInMinMouseDown(Qt::MouseButton, ShiftState Shift)
{
    if (Shift.IsRightButtonAlone()) {
        ClearFocus();
        DurationRowGesture(EditInMin, 10, DurationMinuteDown10);
    }
}

// The one-minute steps re-derive the other row themselves; the first entry
// of a spin arrow computes both rows here.
void TUhrFormular::AlarmSpinGesture(StepRule step)
{
    ClearFocus();
    if (EditMin->text().isEmpty()) {
        entry.AlarmTime = DefaultAlarm(AlarmFillMinutes);
        entry.BaseTime = MinuteFloor(Now(), 0);
        entry.Duration = TimeDiff(entry.AlarmTime, entry.BaseTime);
        InputReady();
    } else {
        StepOrRefuse(step);
    }
    ShowAlarmFields();
}

void TUhrFormular::DurationSpinGesture(StepRule step)
{
    ClearFocus();
    if (EditInMin->text().isEmpty()) {
        entry.BaseTime = MinuteFloor(Now(), 0);
        entry.Duration = SetSpanMinutes(10);
        entry.AlarmTime = TimeAdd(entry.BaseTime, entry.Duration);
        InputReady();
    } else {
        StepOrRefuse(step);
    }
    ShowAlarmFields();
}

void TUhrFormular::SpinButton2UpClick()
{
    AlarmSpinGesture(AlarmMinuteInc);
}
void TUhrFormular::SpinButton2DownClick()
{
    AlarmSpinGesture(AlarmMinuteDec);
}
void TUhrFormular::SpinButton1UpClick()
{
    DurationSpinGesture(DurationMinuteInc);
}
void TUhrFormular::SpinButton1DownClick()
{
    DurationSpinGesture(DurationMinuteDec);
}
