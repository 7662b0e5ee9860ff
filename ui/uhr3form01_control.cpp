// The alarm controller: creation and close of the window, the tick, arming,
// disarming, clearing and firing.

#include "uhr3form01.h"

#include <Globals.h>

#include <QAction>
#include <QLabel>
#include <QTimer>

std::unique_ptr<QPixmap> ClearGlyph;
std::unique_ptr<QPixmap> TrayGlyph;

void FreeGlyphs()
{
    ClearGlyph.reset();
    TrayGlyph.reset();
}

namespace {
const QString AllSoundsOffMessage =
    QStringLiteral("Alle akustischen Warnungen sind ausgeschaltet!");
}

void TUhrFormular::BindControllerEvents() {}

void TUhrFormular::FormCreate()
{
    Ausblenden2->setEnabled(false);

    // The fields get an empty context menu: a right click opens nothing and
    // stays free for the step-down gesture.
    PopupMenu1AutoPopup = true;
    for (TTimeEdit* edit : {EditStd, EditMin, EditInStd, EditInMin}) {
        edit->setContextMenuPolicy(Qt::PreventContextMenu);
    }

    ClearGlyph = std::make_unique<QPixmap>(LoadTransparentBitmap(QStringLiteral(":/LOESCH")));
    SpeedButton2->setIcon(QIcon(*ClearGlyph));
    TrayGlyph = std::make_unique<QPixmap>(LoadTransparentBitmap(QStringLiteral(":/ICON")));

    if (!SpeakerEnabled && !SoundEnabled) {
        services_.messages->Information(this, AllSoundsOffMessage);
        setWindowTitle(QStringLiteral("Mirilo ..."));
    } else {
        setWindowTitle(QStringLiteral("Tirilo ..."));
    }
}

bool TUhrFormular::FormCloseQuery()
{
    return !SpeedButton1->Down();
}

void TUhrFormular::FormClose() {}

void TUhrFormular::Einschalten1Click() {}
void TUhrFormular::Ausblenden2Click() {}
void TUhrFormular::Abstellen1Click() {}
void TUhrFormular::Lschen1Click() {}
void TUhrFormular::berprfen1Click() {}
void TUhrFormular::Einstellungen1Click() {}
