#include "EventGuard.h"

#include <QString>

void ShowHandlerError(QWidget* parent, MessageBoxes* messages, const std::exception& error)
{
    if (messages != nullptr) {
        messages->Error(parent, QString::fromUtf8(error.what()));
    }
}
