#pragma once
// Every event handler is entered through Guarded(): an error raised inside a
// handler (a failed settings write, a wave that cannot be opened) ends that
// handler and is shown in the standard error box once the handler has been
// left. No exception ever crosses the Qt event loop. The clock's tick is the
// one exception to the rule of Guarded(): its error box opens once the
// timer's call has returned (TUhrFormular::ShowTickError).

#include "Services.h"

#include <exception>
#include <utility>

class QString;
class QWidget;

void ShowHandlerError(QWidget* parent, MessageBoxes* messages, const std::exception& error);
void ShowHandlerError(QWidget* parent, MessageBoxes* messages, const QString& text);

template <typename F> void Guarded(QWidget* parent, MessageBoxes* messages, F&& handler)
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& error) {
        ShowHandlerError(parent, messages, error);
    }
}
