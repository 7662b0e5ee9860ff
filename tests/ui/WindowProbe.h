#pragma once
// Reading the main window the way a user sees it.

#include <Controls.h>
#include <uhr3form01.h>

#include <QImage>
#include <QLabel>
#include <QString>

#include <string>

// The four fields as "hh mm hh mm": alarm time, then duration.
inline std::string Fields(const TUhrFormular& w)
{
    return (w.EditStd->text() + ' ' + w.EditMin->text() + ' ' + w.EditInStd->text() + ' ' +
            w.EditInMin->text())
        .toStdString();
}

// Which glyph the second button shows: "clear", "tray" or "none".
inline std::string GlyphOf(const TUhrFormular& w)
{
    const QImage shown =
        w.SpeedButton2->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    if (shown.isNull()) {
        return "none";
    }
    if (ClearGlyph && shown == ClearGlyph->toImage().convertToFormat(QImage::Format_ARGB32)) {
        return "clear";
    }
    if (TrayGlyph && shown == TrayGlyph->toImage().convertToFormat(QImage::Format_ARGB32)) {
        return "tray";
    }
    return "other";
}

inline QPoint CentreOnScreen(const QWidget* button)
{
    const QRect g = button->geometry();
    return button->parentWidget()->mapToGlobal(
        QPoint(g.left() + g.width() / 2, g.top() + g.height() / 2));
}
