#include "Services.h"

#include "QtTrayIconHost.h"

#include <DesktopServices.h>
#include <PointerTrap.h>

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
        QMessageBox box(QMessageBox::Critical, ApplicationTitle, text, QMessageBox::Ok, parent);
        box.exec();
    }
};

class RealDialogRunner final : public DialogRunner
{
public:
    int Exec(QDialog& dialog) override { return dialog.exec(); }
};

class RealHelpViewer final : public HelpViewer
{
public:
    bool ShowContents() override
    {
        return platform::OpenLocalFile(platform::FindDataFile(QStringLiteral("tirilo.html")));
    }
};

} // namespace

Services RealServices()
{
    static RealMessageBoxes messages;
    static RealDialogRunner dialogs;
    static RealHelpViewer help;
    static const std::unique_ptr<platform::PointerTrap> pointer = platform::MakePointerTrap();
    static QtTrayIconHost tray;
    Services services{&messages, &dialogs, &help, pointer.get(), nullptr, &tray};
    return services;
}
