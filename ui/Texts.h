#pragma once
// The texts the main window shows in more than one place, exactly as the
// user sees them (blanks included).
#include <QString>

namespace Texts {
inline const QString HintStop = QStringLiteral(" Abstellen ");
inline const QString HintArm = QStringLiteral(" Einschalten! ");
inline const QString HintClear = QStringLiteral(" Eingabe löschen ");
inline const QString HintToTray = QStringLiteral(" Zum Symbol minimieren ");
inline const QString AllSoundsOff =
    QStringLiteral("Alle akustischen Warnungen sind ausgeschaltet!");
} // namespace Texts
