#include "Services.h"

#include "QtTrayIconHost.h"

#include <DesktopServices.h>
#include <PointerTrap.h>
#include <SleepInhibitor.h>

#include <QDialog>
#include <QMessageBox>

namespace {

class RealMessageBoxes final : public MessageBoxes
{
public:
    void Information(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text,
                        QMessageBox::Ok, parent);
        box.exec();
    }
    void Plain(QWidget* parent, const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }
    void Error(QWidget* parent, const QString& text) override
    {
        // The caption is always ApplicationTitle, whatever handler raised the error.
        QMessageBox box(QMessageBox::Critical, ApplicationTitle, text, QMessageBox::Ok, parent);
        box.exec();
    }
};

class RealDialogRunner final : public DialogRunner
{
public:
    // The dialog's own result, such as QDialog::Accepted, is passed back unchanged.
    int Exec(QDialog& dialog) override { return dialog.exec(); }
};

class RealHelpViewer final : public HelpViewer
{
public:
    bool ShowContents() override
    {
        // The help is the data file tirilo.html opened by the desktop; the opener's success is the
        // result.
        return platform::OpenLocalFile(platform::FindDataFile(QStringLiteral("tirilo.html")));
    }
};

// The stand-ins for absent services.
class NoMessageBoxes final : public MessageBoxes
{
public:
    void Information(QWidget*, const QString&) override {}
    void Plain(QWidget*, const QString&, const QString&) override {}
    void Error(QWidget*, const QString&) override {}
};

class NoDialogRunner final : public DialogRunner
{
public:
    // Every dialog counts as cancelled, so no caller goes on as if it had been accepted.
    int Exec(QDialog&) override { return QDialog::Rejected; }
};

class NoHelpViewer final : public HelpViewer
{
public:
    bool ShowContents() override { return false; }
};

class NoPointerTrap final : public platform::PointerTrap
{
public:
    void MoveTo(const QPoint&) override {}
    void Confine(const QRect&, QWindow*) override {}
    void Release() override {}
};

class NoAlarmSounds final : public AlarmSounds
{
public:
    void StartAlarmSounds(bool, bool) override {}
    void RequestStop(bool) override {}
    void PlayClickSound(bool) override {}
    void PlayErrorSound(bool) override {}
};

class NoTray final : public TrayIconHost
{
public:
    bool IsAvailable() const override { return false; }
    void Add(const QIcon&, const QString&, std::function<void(TrayEvent)>) override {}
    void Remove() override {}
    void SetTip(const QString&) override {}
};

class NoSleepInhibitor final : public platform::SleepInhibitor
{
public:
    void Hold() override {}
    void Release() override {}
    bool IsHeld() const override { return false; }
};

// Each Service and StandIn pair has one function-local static, built on the first call and kept to
// the end of the program. All sets share it, since it holds no state. A slot that is already set
// is left alone.
template <typename Service, typename StandIn> void StandInFor(Service*& service)
{
    static StandIn standIn;
    if (service == nullptr) {
        service = &standIn;
    }
}

} // namespace

// The set is taken by value, so the caller's own set stays as it was; only the returned copy is
// filled.
Services WithStandIns(Services services)
{
    StandInFor<MessageBoxes, NoMessageBoxes>(services.messages);
    StandInFor<DialogRunner, NoDialogRunner>(services.dialogs);
    StandInFor<HelpViewer, NoHelpViewer>(services.help);
    StandInFor<platform::PointerTrap, NoPointerTrap>(services.pointer);
    StandInFor<AlarmSounds, NoAlarmSounds>(services.sounds);
    StandInFor<TrayIconHost, NoTray>(services.tray);
    StandInFor<platform::SleepInhibitor, NoSleepInhibitor>(services.inhibitor);
    return services;
}

RealServices::RealServices()
    : messages_(std::make_unique<RealMessageBoxes>()),
      dialogs_(std::make_unique<RealDialogRunner>()), help_(std::make_unique<RealHelpViewer>()),
      pointer_(platform::MakePointerTrap()), tray_(std::make_unique<QtTrayIconHost>())
{
}

RealServices::~RealServices() = default;

Services RealServices::Get() const
{
    Services services;
    services.messages = messages_.get();
    services.dialogs = dialogs_.get();
    services.help = help_.get();
    services.pointer = pointer_.get();
    services.tray = tray_.get();
    return services;
}
