/*
 * Reports a handler's error through the message service, reading what() as UTF-8; a null service
 * shows nothing.
 */
#include "EventGuard.h"

#include <QString>

void ShowHandlerError(QWidget* parent, MessageBoxes* messages, const std::exception& error)
{
    ShowHandlerError(parent, messages, QString::fromUtf8(error.what()));
}

void ShowHandlerError(QWidget* parent, MessageBoxes* messages, const QString& text)
{
    if (messages != nullptr) {
        messages->Error(parent, text);
    }
}
