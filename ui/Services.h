#pragma once
// What the main window needs from the world outside it: message boxes, modal
// dialogs, the help viewer. The running program uses the real ones; window
// tests put recorders in their place so nothing modal blocks them.

#include <AlarmSounds.h>

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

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

// A service left out (nullptr) is absent; the window is handed the set
// WithStandIns makes of it, so it never asks whether a service is there.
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

// The set with every absent service replaced by one that does nothing: no
// box (the dialogs are rejected), no help, a pointer left alone, no sound,
// no notification area, no lock. They hold nothing, so they can be shared.
Services WithStandIns(Services services);

// The real message boxes, dialogs, help, pointer and tray of the running
// program. main makes them after the application object and they go before
// it: the tray icon and the pointer's X connection must not outlive Qt.
// The sounds and the sleep lock are main's own, added to Get()'s set.
class RealServices
{
public:
    RealServices();
    ~RealServices();
    RealServices(const RealServices&) = delete;
    RealServices& operator=(const RealServices&) = delete;

    Services Get() const;

private:
    std::unique_ptr<MessageBoxes> messages_;
    std::unique_ptr<DialogRunner> dialogs_;
    std::unique_ptr<HelpViewer> help_;
    std::unique_ptr<platform::PointerTrap> pointer_;
    std::unique_ptr<TrayIconHost> tray_;
};

// The title of the application, used by the standard error box.
inline const QString ApplicationTitle = QStringLiteral("Tirilo ...");
