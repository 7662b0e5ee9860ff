// The main window's design: every control with its place, look and initial
// state, the menus and their shortcuts, and the plain window commands.

#include "uhr3form01.h"

#include "Aboutbx.h"
#include "Colours.h"
#include "EventGuard.h"
#include "einstellungen.h"

#include <Globals.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

const QString FieldHint =
    QStringLiteral(" Linke Maustaste: doppelklicken - rechte Maustaste: klicken! ");
constexpr const char* ShortcutProperty = "tiriloShortcut";

QLabel* makeLabel(QWidget* parent, const QString& caption, const QRect& geometry, const QFont& font,
                  const QColor& colour, Qt::Alignment alignment)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    SetColours(label, Colours::PanelGrey, colour);
    return label;
}

// The colon between the hours and the minutes, bold at 16 px. Where the
// designed face has no glyphs of that size (its 13 px bitmaps standing in,
// scaled) the colon comes out as two single pixels: then a sans-serif face
// with outlines draws it, one whose bold colon fits the label's 6 pixels.
QFont ColonFont()
{
    const auto inkOf = [](const QFont& font) {
        QImage image(16, 24, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignTop, QStringLiteral(":"));
        painter.end();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            ink += static_cast<int>(
                std::count_if(line, line + image.width(), [](uchar grey) { return grey < 128; }));
        }
        return ink;
    };
    // Two dots of at least 2 x 2 pixels each.
    constexpr int boldColonInk = 8;
    QFont font = DesignFont(QStringLiteral("MS Sans Serif"), 16, true);
    if (inkOf(font) < boldColonInk) {
        font = DesignFont(QStringLiteral("Arial"), 16, true);
    }
    return font;
}

// Puts a window's frame in the middle of the free area of a screen. The
// frame of a window not yet shown is not known: the margins of one already
// framed by the same window manager stand in for it.
void CentreOn(QWidget* window, const QScreen* screen, const QMargins& frame)
{
    if (screen == nullptr) {
        return;
    }
    window->adjustSize();
    const QRect desk = screen->availableGeometry();
    const QSize outer =
        window->isVisible() ? window->frameGeometry().size() : window->size().grownBy(frame);
    window->move(desk.x() + (desk.width() - outer.width()) / 2,
                 desk.y() + (desk.height() - outer.height()) / 2);
}

} // namespace

TUhrFormular::TUhrFormular(const Services& services, QWidget* parent)
    : QMainWindow(parent), services_(WithStandIns(services))
{
    setObjectName(QStringLiteral("UhrFormular"));
    BuildDesign();
    BuildMenus();
    BindEvents();
    WatchScreens();
    // Message boxes of ours, watched while the pointer is held.
    qApp->installEventFilter(this);
}

TUhrFormular::~TUhrFormular() = default;

void TUhrFormular::BuildDesign()
{
    // Fixed size, always on top, a close box but no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowIcon(QIcon(QPixmap::fromImage(ReadPicture(QStringLiteral(":/MAINICON")))));
    setFont(DesignFont(QStringLiteral("Tahoma"), 14));
    SetColours(this, Colours::WindowGrey, Colours::Black);

    auto* client = new QWidget(this);
    client->setFixedSize(213, 122);
    SetColours(client, Colours::WindowGrey, Colours::Black);
    setCentralWidget(client);
    // The window sizes itself to its contents and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Lies under Panel2 and is never seen; it only holds the tray picture.
    IconTrayImage = new QLabel(client);
    IconTrayImage->setGeometry(34, 5, 26, 26);
    IconTrayImage->setPixmap(QPixmap::fromImage(ReadPicture(QStringLiteral(":/TRAYICON"))));

    Panel1 = new TPanel(client, Colours::PanelGrey);
    Panel1->setGeometry(0, 42, 213, 80);

    SpeedButton1 = new TSpeedButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(164, 10, 33, 28);
    SpeedButton1->setCheckable(true);
    {
        // The clock strip: up, disabled, pressed, down.
        const QPixmap strip = LoadTransparentBitmap(QStringLiteral(":/CLOCKSTRIP"));
        QIcon glyph;
        glyph.addPixmap(strip.copy(0, 0, 32, 32), QIcon::Normal, QIcon::Off);
        glyph.addPixmap(strip.copy(32, 0, 32, 32), QIcon::Disabled, QIcon::Off);
        glyph.addPixmap(strip.copy(32, 0, 32, 32), QIcon::Disabled, QIcon::On);
        glyph.addPixmap(strip.copy(64, 0, 32, 32), QIcon::Active, QIcon::Off);
        glyph.addPixmap(strip.copy(96, 0, 32, 32), QIcon::Normal, QIcon::On);
        glyph.addPixmap(strip.copy(96, 0, 32, 32), QIcon::Active, QIcon::On);
        SpeedButton1->setIcon(glyph);
        SpeedButton1->setIconSize(QSize(32, 32));
    }
    SpeedButton1->setEnabled(false);
    SetShowHint(SpeedButton1, true);

    const QFont colonFont = ColonFont();
    Label1 = makeLabel(Panel1, QStringLiteral(":"), QRect(92, 12, 6, 20), colonFont, Colours::Black,
                       Qt::AlignLeft | Qt::AlignTop);
    Label4 = makeLabel(Panel1, QStringLiteral(":"), QRect(92, 45, 6, 20), colonFont, Colours::Black,
                       Qt::AlignLeft | Qt::AlignTop);

    SpeedButton2 = new TSpeedButton(Panel1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(164, 42, 33, 28);
    SpeedButton2->setFont(DesignFont(QStringLiteral("Tahoma"), 11));
    SetColours(SpeedButton2, QColor(), Colours::Maroon);
    SpeedButton2->setIconSize(QSize(24, 24));
    SpeedButton2->setEnabled(false);
    SetShowHint(SpeedButton2, true);

    const QFont fieldFont = [] {
        QFont f = DesignFont(QStringLiteral("Arial"), 15);
        f.setFixedPitch(true);
        return f;
    }();
    auto makeEdit = [&](const char* name, int x, int y, const QColor& colour, bool readOnly,
                        bool showHint) {
        auto* edit = new TTimeEdit(Panel1);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(x, y, 29, 25);
        edit->setFont(fieldFont);
        edit->setReadOnly(readOnly);
        SetColours(edit, Colours::PanelGrey, colour);
        SetHint(edit, FieldHint);
        SetShowHint(edit, showHint);
        // Until the window is created the fields keep the standard menu.
        edit->setContextMenuPolicy(Qt::DefaultContextMenu);
        return edit;
    };
    EditMin = makeEdit("EditMin", 100, 11, Colours::Teal, true, true);

    SpinButton1 = new TSpinButton(Panel1);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    SpinButton1->setGeometry(134, 44, 21, 25);

    EditInMin = makeEdit("EditInMin", 100, 44, Colours::Navy, false, false);

    SpinButton2 = new TSpinButton(Panel1);
    SpinButton2->setObjectName(QStringLiteral("SpinButton2"));
    SpinButton2->setGeometry(134, 11, 21, 25);

    EditInStd = makeEdit("EditInStd", 62, 44, Colours::Navy, true, true);
    EditStd = makeEdit("EditStd", 62, 11, Colours::Teal, true, true);

    Panel3 = new TPanel(Panel1, Colours::PanelGrey);
    Panel3->setGeometry(2, 2, 57, 72);
    Panel3->setFrameShape(QFrame::NoFrame);
    Panel3->setFont(DesignFont(QStringLiteral("Tahoma"), 12));
    const Qt::Alignment rowLabel = Qt::AlignLeft | Qt::AlignVCenter;
    // Bold Arial of 15 px is 17 px high from ascent to descent and draws
    // "morgen" 55 px wide; the labels are 53 x 15. At 13 px its cell is the
    // label's height, so that the descender of "morgen" stays whole.
    const QFont rowFont = DesignFont(QStringLiteral("Arial"), 13, true);
    Label2 = makeLabel(Panel3, QStringLiteral("um .. "), QRect(6, 15, 53, 15), rowFont,
                       Colours::Teal, rowLabel);
    Label3 = makeLabel(Panel3, QStringLiteral("in  ... "), QRect(6, 44, 53, 15), rowFont,
                       Colours::Navy, rowLabel);

    Panel2 = new TPanel(client, Colours::PanelGrey);
    Panel2->setGeometry(0, 0, 213, 42);
    TimeText = new TClockText(Panel2);
    TimeText->setGeometry(2, 2, 205, 34);
    TimeText->setFont(DesignFont(QStringLiteral("Lucida Sans Unicode"), 27, true));
    SetColours(TimeText, Colours::PanelGrey, Colours::Navy);
    TimeText->setObjectName(QStringLiteral("TimeText"));

    Timer = new TTickTimer(this);
}

QAction* TUhrFormular::AddMenuItem(QMenu* menu, const QString& caption,
                                   const QKeySequence& shortcut, bool enabled,
                                   void (TUhrFormular::*handler)())
{
    // The shortcut is shown in the menu but dispatched by the window itself,
    // so that a disabled first item can swallow a key a later one carries.
    QString text = caption;
    if (!shortcut.isEmpty()) {
        text += QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
    }
    QAction* item = menu->addAction(text);
    item->setProperty(ShortcutProperty, shortcut);
    item->setEnabled(enabled);
    connect(item, &QAction::triggered, this,
            [this, handler] { Guard([&] { (this->*handler)(); }); });
    return item;
}

void TUhrFormular::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);
    Datei1 = bar->addMenu(QStringLiteral("&Wecker"));
    Einschalten1 =
        AddMenuItem(Datei1, QStringLiteral("Einsch&alten"), QKeySequence(Qt::CTRL | Qt::Key_A),
                    false, &TUhrFormular::Einschalten1Click);
    Ausblenden2 =
        AddMenuItem(Datei1, QStringLiteral("&Ikonisieren"), QKeySequence(Qt::CTRL | Qt::Key_I),
                    true, &TUhrFormular::Ausblenden2Click);
    Abstellen1 =
        AddMenuItem(Datei1, QStringLiteral("&Abstellen"), QKeySequence(Qt::CTRL | Qt::Key_A), false,
                    &TUhrFormular::Abstellen1Click);
    Datei1->addSeparator();
    Lschen1 = AddMenuItem(Datei1, QStringLiteral("&Löschen"), QKeySequence(Qt::CTRL | Qt::Key_L),
                          false, &TUhrFormular::Lschen1Click);
    Datei1->addSeparator();
    berprfen1 =
        AddMenuItem(Datei1, QStringLiteral("&Überprüfen"), QKeySequence(Qt::CTRL | Qt::Key_U), true,
                    &TUhrFormular::berprfen1Click);
    Einstellungen1 =
        AddMenuItem(Datei1, QStringLiteral("&Einstellungen"), QKeySequence(Qt::CTRL | Qt::Key_E),
                    true, &TUhrFormular::Einstellungen1Click);
    Datei1->addSeparator();
    Beenden1 = AddMenuItem(Datei1, QStringLiteral("&Beenden"), QKeySequence(Qt::CTRL | Qt::Key_B),
                           true, &TUhrFormular::Beenden1Click);

    Hilfe1 = bar->addMenu(QStringLiteral("&Hilfe"));
    Inhalt1 = AddMenuItem(Hilfe1, QStringLiteral("&Inhalt"), QKeySequence(Qt::Key_F1), true,
                          &TUhrFormular::Inhalt1Click);
    Info1 = AddMenuItem(Hilfe1, QStringLiteral("In&fo"), QKeySequence(), true,
                        &TUhrFormular::Info1Click);

    std::vector<QKeySequence> keys;
    for (QAction* item : MenuItemsInOrder()) {
        const auto key = item->property(ShortcutProperty).value<QKeySequence>();
        if (!key.isEmpty() && std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    }
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { DispatchShortcut(key); });
        shortcuts_.push_back(shortcut);
    }
}

std::vector<QAction*> TUhrFormular::MenuItemsInOrder() const
{
    std::vector<QAction*> items;
    for (QMenu* menu : {Datei1, Hilfe1}) {
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator()) {
                items.push_back(item);
            }
        }
    }
    return items;
}

void TUhrFormular::DispatchShortcut(const QKeySequence& key)
{
    for (QAction* item : MenuItemsInOrder()) {
        if (item->property(ShortcutProperty).value<QKeySequence>() == key) {
            if (item->isEnabled()) {
                item->trigger();
            }
            return;
        }
    }
}

void TUhrFormular::BindEvents()
{
    for (TTimeEdit* edit : {EditStd, EditMin, EditInStd, EditInMin}) {
        connect(edit, &TTimeEdit::KeyPress, this, &TUhrFormular::EditInStdKeyPress);
    }
    BindControllerEvents();
    BindSoundReports();
}

QScreen* TUhrFormular::Desktop() const
{
    return screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
}

void TUhrFormular::CentreOnDesktop()
{
    CentreOn(this, Desktop(), FrameMargins());
}

QMargins TUhrFormular::FrameMargins() const
{
    const QWindow* handle = windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

void TUhrFormular::ShowCentred(QDialog& dialog)
{
    // The dialogs open in the middle of the desktop wherever the main window
    // is, not over it (the main window hides itself meanwhile); the
    // toolkit's own placement over the owner is left out by placing them.
    CentreOn(&dialog, Desktop(), dialogFrame_);
    services_.dialogs->Exec(dialog);
}

void TUhrFormular::EditInStdKeyPress(QKeyEvent* event)
{
    // No field takes typing: every typed character is swallowed. Keys that
    // edit without typing (Delete) still reach the one editable field.
    event->accept();
}

void TUhrFormular::Beenden1Click()
{
    close();
}

void TUhrFormular::Inhalt1Click()
{
    if (!services_.help->ShowContents()) {
        return;
    }
    // The help is in front now: step behind every other window and stop
    // staying on top, so the help can be read.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    lower();
}

void TUhrFormular::Info1Click()
{
    TAboutBox box(this);
    dialogFrame_ = FrameMargins();
    hide();
    struct ShowAgain
    {
        TUhrFormular* window;
        ~ShowAgain() { window->show(); }
    } showAgain{this};
    ShowCentred(box);
}

void TUhrFormular::Einstellungen1Click()
{
    TForm2 dialog(this);
    dialogFrame_ = FrameMargins();
    hide();
    dialog.Load(Config);

    // There is no cancel: whichever way the dialog closes, even through an
    // error while it was shown, what it shows is stored.
    bool stored = false;
    auto store = [&] {
        if (stored) {
            return;
        }
        stored = true;
        dialog.Store(Config);
        SetCaptionForSounds(dialog.AnySoundOn());
        show();
    };
    // Stored as it closes, so that an alarm that closes it uses its values.
    connect(&dialog, &QDialog::finished, this, [&] { store(); });
    try {
        ShowCentred(dialog);
    } catch (...) {
        store();
        throw;
    }
    store();
}

void TUhrFormular::closeEvent(QCloseEvent* event)
{
    bool canClose = false;
    Guard([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    Guard([&] { FormClose(); });
    event->accept();
    emit Closed();
}
