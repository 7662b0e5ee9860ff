// The looks of the main window as one table, and the one function that
// shows a look.

#include "uhr3form01.h"

#include "Looks.h"
#include "Texts.h"

#include <QAction>

namespace {
constexpr Look::Cell on{true}, off{false}, keep{};
constexpr std::optional<Look::AlarmHint> NoHint{Look::AlarmHint::None}, Arm{Look::AlarmHint::Arm},
    Stop{Look::AlarmHint::Stop}, sameHint{};
constexpr std::optional<Look::SecondRole> Clear{Look::SecondRole::Clear},
    Tray{Look::SecondRole::Tray}, Bare{Look::SecondRole::NoHint}, sameRole{};
} // namespace

// clang-format off
// The columns are the cells of Look in their order: SpeedButton1 enabled, down, hint;
// SpeedButton2 enabled, role; the four fields enabled, their hints shown; both spin
// buttons enabled; the menu items enabled, in menu order (Einschalten1, Ausblenden2,
// Abstellen1, Lschen1, berprfen1, Einstellungen1, Beenden1).
//                                    SpeedButton1          SpeedButton2    fields hints spins  Ein   Ausbl Ab    Lö    Üb    Einst Ende
const Look Look::Created             {keep, keep, sameHint, keep, sameRole, keep, keep, keep,  keep, off,  keep, keep, keep, keep, keep};
const Look Look::EntryReady          {on,   keep, Arm,      on,   Clear,    keep, off,  keep,  on,   keep, keep, on,   keep, keep, keep};
const Look Look::TakenOver           {on,   keep, Arm,      on,   Clear,    keep, keep, keep,  on,   keep, keep, on,   keep, keep, keep};
const Look Look::Empty               {off,  off,  NoHint,   off,  Bare,     on,   on,   on,    off,  keep, keep, off,  keep, keep, keep};
const Look Look::Armed               {on,   on,   Stop,     on,   Tray,     off,  keep, off,   off,  on,   on,   off,  off,  off,  off};
const Look Look::Disarmed            {on,   keep, Arm,      keep, Clear,    on,   keep, on,    on,   off,  off,  on,   on,   on,   on};
const Look Look::Sounding            {on,   on,   Stop,     off,  sameRole, off,  keep, off,   off,  off,  on,   on,   on,   on,   on};
const Look Look::Silent              {off,  off,  sameHint, on,   Clear,    off,  keep, off,   off,  off,  keep, on,   on,   on,   on};
const Look Look::AlarmOver           {off,  off,  sameHint, on,   Clear,    keep, keep, keep,  keep, keep, off,  on,   keep, keep, keep};
const Look Look::TestRunning         {on,   on,   Stop,     off,  sameRole, keep, keep, keep,  keep, keep, on,   off,  keep, keep, keep};
const Look Look::TestOverWithEntry   {on,   off,  Arm,      on,   Clear,    keep, keep, keep,  keep, keep, off,  on,   keep, keep, keep};
const Look Look::TestOverWithoutEntry{off,  off,  Arm,      off,  Clear,    keep, keep, keep,  keep, keep, off,  on,   keep, keep, keep};
// clang-format on

void TUhrFormular::ShowLook(const Look& look)
{
    using namespace Texts;
    const auto set = [](const Look::Cell& cell, auto&& apply) {
        if (cell) {
            apply(*cell);
        }
    };
    set(look.alarmEnabled, [this](bool v) { SpeedButton1->setEnabled(v); });
    set(look.alarmDown, [this](bool v) { SpeedButton1->SetDown(v); });
    if (look.alarmHint) {
        const Look::AlarmHint hint = *look.alarmHint;
        SetHint(SpeedButton1, hint == Look::AlarmHint::Arm    ? HintArm
                              : hint == Look::AlarmHint::Stop ? HintStop
                                                              : QString());
    }
    set(look.secondEnabled, [this](bool v) { SpeedButton2->setEnabled(v); });
    if (look.secondRole == Look::SecondRole::Clear) {
        SpeedButton2->setIcon(ClearIcon());
        SetHint(SpeedButton2, HintClear);
    } else if (look.secondRole == Look::SecondRole::Tray) {
        SpeedButton2->setIcon(TrayIcon());
        SetHint(SpeedButton2, HintToTray);
    } else if (look.secondRole == Look::SecondRole::NoHint) {
        SetHint(SpeedButton2, QString());
    }
    for (TTimeEdit* edit : {EditStd, EditMin, EditInStd, EditInMin}) {
        set(look.fields, [edit](bool v) { edit->setEnabled(v); });
        set(look.fieldHints, [edit](bool v) { SetShowHint(edit, v); });
    }
    for (TSpinButton* spin : {SpinButton1, SpinButton2}) {
        set(look.spins, [spin](bool v) { spin->setEnabled(v); });
    }
    const std::pair<const Look::Cell&, QAction*> items[] = {
        {look.einschalten, Einschalten1}, {look.ausblenden, Ausblenden2},
        {look.abstellen, Abstellen1},     {look.lschen, Lschen1},
        {look.berprfen, berprfen1},       {look.einstellungen, Einstellungen1},
        {look.beenden, Beenden1}};
    for (const auto& [cell, item] : items) {
        set(cell, [item = item](bool v) { item->setEnabled(v); });
    }
}

Situation TUhrFormular::CurrentSituation() const
{
    if (flags.Testing) {
        return Situation::Test;
    }
    if (flags.Ringing) {
        return Situation::Sounding;
    }
    if (SpeedButton1->isEnabled()) {
        return SpeedButton1->Down() ? Situation::Armed : Situation::EntryReady;
    }
    return SpeedButton2->isEnabled() ? Situation::Over : Situation::Empty;
}
