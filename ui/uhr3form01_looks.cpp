// The looks of the main window as one table, and the one function that
// shows a look.

#include "uhr3form01.h"

#include "Looks.h"
#include "Texts.h"

#include <QAction>

namespace {
// The short names let each row of the table below read as a list of switches.
constexpr bool on = true, off = false;
constexpr Look::AlarmHint NoHint = Look::AlarmHint::None, Arm = Look::AlarmHint::Arm,
                          Stop = Look::AlarmHint::Stop;
// Bare selects SecondRole::NoHint, which ShowLook answers by clearing the second button's hint
// while keeping whatever icon it already shows.
constexpr Look::SecondRole Clear = Look::SecondRole::Clear, Tray = Look::SecondRole::Tray,
                           Bare = Look::SecondRole::NoHint;
} // namespace

// Each look names only the controls it changes; the others stay as they are.
const Look Look::Created{.ausblenden = off};
// After a first entry the fields stop showing their usage hint; their enabled state, the button's
// down state and the Ikonisieren item stay as they were.
const Look Look::EntryReady{.alarmEnabled = on,
                            .alarmHint = Arm,
                            .secondEnabled = on,
                            .secondRole = Clear,
                            .fieldHints = off,
                            .einschalten = on,
                            .lschen = on};
// Same as EntryReady except that the field hints are left alone.
const Look Look::TakenOver{.alarmEnabled = on,
                           .alarmHint = Arm,
                           .secondEnabled = on,
                           .secondRole = Clear,
                           .einschalten = on,
                           .lschen = on};
// Bare is used only here, so the second button keeps its last icon but loses its hint, and the
// fields get their usage hint back.
const Look Look::Empty{.alarmEnabled = off,
                       .alarmDown = off,
                       .alarmHint = NoHint,
                       .secondEnabled = off,
                       .secondRole = Bare,
                       .fields = on,
                       .fieldHints = on,
                       .spins = on,
                       .einschalten = off,
                       .lschen = off};
// Armed, Disarmed and Sounding set all seven menu cells; here only Ikonisieren and Abstellen stay
// usable, and the second button turns into the tray button.
const Look Look::Armed{.alarmEnabled = on,
                       .alarmDown = on,
                       .alarmHint = Stop,
                       .secondEnabled = on,
                       .secondRole = Tray,
                       .fields = off,
                       .spins = off,
                       .einschalten = off,
                       .ausblenden = on,
                       .abstellen = on,
                       .lschen = off,
                       .berprfen = off,
                       .einstellungen = off,
                       .beenden = off};
// Undoes Armed's menu and field settings but leaves the alarm button's down state and the second
// button's enabled state as they were.
const Look Look::Disarmed{.alarmEnabled = on,
                          .alarmHint = Arm,
                          .secondRole = Clear,
                          .fields = on,
                          .spins = on,
                          .einschalten = on,
                          .ausblenden = off,
                          .abstellen = off,
                          .lschen = on,
                          .berprfen = on,
                          .einstellungen = on,
                          .beenden = on};
// No secondRole is given, so the second button keeps its icon and hint while it is disabled.
const Look Look::Sounding{.alarmEnabled = on,
                          .alarmDown = on,
                          .alarmHint = Stop,
                          .secondEnabled = off,
                          .fields = off,
                          .spins = off,
                          .einschalten = off,
                          .ausblenden = off,
                          .abstellen = on,
                          .lschen = on,
                          .berprfen = on,
                          .einstellungen = on,
                          .beenden = on};
// Leaves the alarm hint and the Abstellen item untouched.
const Look Look::Silent{.alarmEnabled = off,
                        .alarmDown = off,
                        .secondEnabled = on,
                        .secondRole = Clear,
                        .fields = off,
                        .spins = off,
                        .einschalten = off,
                        .ausblenden = off,
                        .lschen = on,
                        .berprfen = on,
                        .einstellungen = on,
                        .beenden = on};
const Look Look::AlarmOver{.alarmEnabled = off,
                           .alarmDown = off,
                           .secondEnabled = on,
                           .secondRole = Clear,
                           .abstellen = off,
                           .lschen = on};
// Fields, spins and the second button's role are not named, so a test keeps them as they were.
const Look Look::TestRunning{.alarmEnabled = on,
                             .alarmDown = on,
                             .alarmHint = Stop,
                             .secondEnabled = off,
                             .abstellen = on,
                             .lschen = off};
// The two test endings differ only in whether the alarm button and the second button are enabled.
const Look Look::TestOverWithEntry{.alarmEnabled = on,
                                   .alarmDown = off,
                                   .alarmHint = Arm,
                                   .secondEnabled = on,
                                   .secondRole = Clear,
                                   .abstellen = off,
                                   .lschen = on};
const Look Look::TestOverWithoutEntry{.alarmEnabled = off,
                                      .alarmDown = off,
                                      .alarmHint = Arm,
                                      .secondEnabled = off,
                                      .secondRole = Clear,
                                      .abstellen = off,
                                      .lschen = on};

// Applies a look by touching only the controls whose cells hold a value, so calling it several
// times layers looks on top of each other.
void TUhrFormular::ShowLook(const Look& look)
{
    using namespace Texts;
    // An empty cell skips apply, and the control keeps its current state.
    const auto set = [](const Look::Cell& cell, auto&& apply) {
        if (cell) {
            apply(*cell);
        }
    };
    set(look.alarmEnabled, [this](bool v) { SpeedButton1->setEnabled(v); });
    set(look.alarmDown, [this](bool v) { SpeedButton1->SetDown(v); });
    if (look.alarmHint) {
        const Look::AlarmHint hint = *look.alarmHint;
        // AlarmHint::None sets an empty hint rather than leaving the old one.
        SetHint(SpeedButton1, hint == Look::AlarmHint::Arm    ? HintArm
                              : hint == Look::AlarmHint::Stop ? HintStop
                                                              : QString());
    }
    set(look.secondEnabled, [this](bool v) { SpeedButton2->setEnabled(v); });
    // A role that matches none of the three branches leaves the second button unchanged.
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
    // Pairs each menu cell of the look with its action so that one loop can switch them all.
    const std::pair<const Look::Cell&, QAction*> items[] = {
        {look.einschalten, Einschalten1}, {look.ausblenden, Ausblenden2},
        {look.abstellen, Abstellen1},     {look.lschen, Lschen1},
        {look.berprfen, berprfen1},       {look.einstellungen, Einstellungen1},
        {look.beenden, Beenden1}};
    // The init-capture copies item because a structured binding cannot be captured directly in a
    // lambda under C++17.
    for (const auto& [cell, item] : items) {
        set(cell, [item = item](bool v) { item->setEnabled(v); });
    }
}

// Reads the situation back from the flags and from the button states that the looks left behind,
// with testing checked before ringing and both checked before the buttons.
Situation TUhrFormular::CurrentSituation() const
{
    if (flags.Testing) {
        return Situation::Test;
    }
    if (flags.Ringing) {
        return Situation::Sounding;
    }
    // An enabled alarm button that is down means Armed; up means an entry is ready, as EntryReady
    // leaves it.
    if (SpeedButton1->isEnabled()) {
        return SpeedButton1->Down() ? Situation::Armed : Situation::EntryReady;
    }
    // AlarmOver and Silent leave the second button enabled and the alarm button disabled, which
    // gives Over; Empty disables both, which gives Empty.
    return SpeedButton2->isEnabled() ? Situation::Over : Situation::Empty;
}
