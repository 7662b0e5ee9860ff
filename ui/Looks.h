#pragma once
// The looks of the main window: for each situation it enters, the state of
// the controls the controller drives, as one row of named cells. A cell not
// named leaves that control as it is. TUhrFormular::ShowLook applies a row; the situation
// itself is never stored, it is read from the flags and the alarm button
// (TUhrFormular::CurrentSituation).

#include <optional>

// Where the window is, read from Ringing, Testing and the alarm button.
enum class Situation
{
    Empty,      // no entry, or an entry not yet offered for arming
    EntryReady, // the alarm button offers arming
    Armed,      // the alarm button is down: the countdown runs
    Sounding,   // an alarm's sound run is in progress
    Test,       // a sound test is in progress
    Over,       // a silent alarm has fired or an alarm has ended: the clear button waits
};

struct Look
{
    using Cell = std::optional<bool>; // empty: the control stays as it is
    enum class AlarmHint
    {
        None,
        Arm,  // " Einschalten! "
        Stop, // " Abstellen "
    };
    // The second button's glyph and hint.
    enum class SecondRole
    {
        Clear,  // the clear glyph, " Eingabe löschen "
        Tray,   // the tray glyph, " Zum Symbol minimieren "
        NoHint, // the glyph kept, the hint removed
    };

    // The cells in this order, as a row names them.
    // SpeedButton1
    Cell alarmEnabled{}, alarmDown{};
    std::optional<AlarmHint> alarmHint{};
    // SpeedButton2
    Cell secondEnabled{};
    std::optional<SecondRole> secondRole{};
    // EditStd, EditMin, EditInStd, EditInMin; their hint shown; SpinButton1, SpinButton2
    Cell fields{}, fieldHints{}, spins{};
    // The "&Wecker" menu, in its order.
    Cell einschalten{}, ausblenden{}, abstellen{}, lschen{}, berprfen{}, einstellungen{}, beenden{};

    // The window as created.
    static const Look Created;
    // An entry made: it can be armed.
    static const Look EntryReady;
    // The planned alarm taken over into the entry at start.
    static const Look TakenOver;
    // The entry cleared.
    static const Look Empty;
    static const Look Armed;
    // Switched off: the entry is free again.
    static const Look Disarmed;
    // Fired with a sound source on, and with all off.
    static const Look Sounding;
    static const Look Silent;
    // The sounds of an alarm have ended.
    static const Look AlarmOver;
    static const Look TestRunning;
    // The test has ended; with an alarm entered it can be armed again.
    static const Look TestOverWithEntry;
    static const Look TestOverWithoutEntry;
};
