#pragma once
// What the main window needs from the world outside it: message boxes, modal
// dialogs, the help viewer. The running program uses the real ones; window
// tests put recorders in their place so nothing modal blocks them.

#include <AlarmSounds.h>

#include <QIcon>
#include <QString>

#include <functional>

class QDialog;
class QWidget;
namespace platform {
class PointerTrap;
class SleepInhibitor;
}

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Information symbol, title "Information", one OK button.
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // The given caption and text, one OK button, no symbol.
    virtual void Plain(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The standard error box for an error raised by a handler.
    virtual void Error(QWidget* parent, const QString& text) = 0;
};

class DialogRunner
{
public:
    virtual ~DialogRunner() = default;
    // Shows the dialog modally and returns its result.
    virtual int Exec(QDialog& dialog) = 0;
};

class HelpViewer
{
public:
    virtual ~HelpViewer() = default;
    // Opens the contents of the help; true when that succeeded.
    virtual bool ShowContents() = 0;
};

enum class TrayEvent
{
    LeftButtonUp, // the left button released over the icon
    Other,        // any other mouse event on the icon
};

// One icon in the desktop's notification area.
class TrayIconHost
{
public:
    virtual ~TrayIconHost() = default;
    // Whether the desktop has a notification area to put an icon in.
    virtual bool IsAvailable() const = 0;
    // Adds the icon; its mouse events go to onEvent.
    virtual void Add(const QIcon& icon, const QString& tip,
                     std::function<void(TrayEvent)> onEvent) = 0;
    virtual void Remove() = 0;
    // No effect when no icon is shown.
    virtual void SetTip(const QString& tip) = 0;
};

struct Services
{
    MessageBoxes* messages = nullptr;
    DialogRunner* dialogs = nullptr;
    HelpViewer* help = nullptr;
    platform::PointerTrap* pointer = nullptr;
    AlarmSounds* sounds = nullptr;
    TrayIconHost* tray = nullptr;
    platform::SleepInhibitor* inhibitor = nullptr;
};

// The real services of the running program (made once, after the
// application object).
Services RealServices();

// The title of the application, used by the standard error box.
inline const QString ApplicationTitle = QStringLiteral("Tirilo ...");
