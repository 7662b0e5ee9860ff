/*
 * Fixed RGB colours that widgets take as background or text colour through SetColours.
 */
#pragma once
#include <QColor>

namespace Colours {
inline const QColor WindowGrey(212, 208, 200);
inline const QColor PanelGrey(240, 240, 240);
inline const QColor Teal(0, 128, 128);
inline const QColor Navy(0, 0, 128);
inline const QColor Maroon(128, 0, 0);
inline const QColor Grey(128, 128, 128);
inline const QColor Black(0, 0, 0);
} // namespace Colours
