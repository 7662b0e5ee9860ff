// The main window as it stands after creation: every control in its place
// with its look and state, and the menus with their items.

#include "Fakes.h"

#include <Controls.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

namespace {

QString caption(const QAction* item)
{
    // section(tab, 0, 0) keeps the text before the first tab, e.g. "&Löschen" from
    // "&Löschen\tCtrl+L".
    return item->text().section(QLatin1Char('\t'), 0, 0);
}
QString shortcutText(const QAction* item)
{
    // section(tab, 1) keeps everything from the first tab on. An item with no tab, such as In&fo,
    // gives an empty string.
    return item->text().section(QLatin1Char('\t'), 1);
}

// What the clock's line paints, gathered as it paints it.
class PaintedParts : public QObject
{
public:
    // The union of every paint region since the test last reset it.
    QRegion region;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            region |= static_cast<QPaintEvent*>(event)->region();
        }
        // The base filter returns false, so each paint still reaches the clock widget after being
        // recorded.
        return QObject::eventFilter(watched, event);
    }
};

// A new text paints at once only the pixels in which it differs, and they
// are right: outside them the whole new line looks as the old one did, and
// a control that draws the new text from scratch looks the same. The blink
// paints the colon alone; the digits stay where they are.
TEST(ClockText, PaintsOnlyWhatChangedAndThatRight)
{
    QWidget top;
    // The 209 by 38 top window holds the clock at 2,2 with 205 by 34, the same place TimeText has
    // inside Panel2.
    top.resize(209, 38);
    auto* clock = new TClockText(&top);
    clock->setGeometry(2, 2, 205, 34);
    clock->setFont(DesignFont(QStringLiteral("Lucida Sans Unicode"), 27, true));
    top.show();
    // The window must be exposed, or setText would have nothing on screen to paint at once.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    PaintedParts painted;
    clock->installEventFilter(&painted);

    struct Step
    {
        const char* from;
        const char* to;
        bool colonOnly;
    };
    // Steps marked colonOnly differ only in ':' against ' ', e.g. "07:05  " to "07 05  ". Steps
    // such as "19:59  " to "20 00  " change digits as well.
    const Step steps[] = {
        {"07:05  ", "07 05  ", true},  {"07 05  ", "07:05  ", true},  {"07:05  ", "07 06  ", false},
        {"19:59  ", "20 00  ", false}, {"23 59  ", "00:00  ", false}, {"11:11  ", "11 11  ", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.from) + " -> " + step.to);
        clock->setText(QString::fromLatin1(step.from));
        // grab renders the current look, which is the baseline for spotting pixels that changed.
        const QImage before = clock->grab().toImage();
        // The region is reset after the baseline, so only paints caused by the second setText
        // count.
        painted.region = QRegion();
        clock->setText(QString::fromLatin1(step.to));
        // Painted without waiting for the event loop.
        const QRect drawn = painted.region.boundingRect();
        // An empty rectangle means the change painted nothing synchronously.
        ASSERT_FALSE(drawn.isEmpty());
        const QImage after = clock->grab().toImage();

        // A widget that was never shown draws the new text once from scratch. Equal images mean
        // the partial repaint left no trace of the old text.
        TClockText fresh(nullptr);
        fresh.resize(clock->size());
        fresh.setFont(clock->font());
        fresh.setText(QString::fromLatin1(step.to));
        EXPECT_EQ(after, fresh.grab().toImage());

        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                // Pixels outside the bounding rectangle of the painted region must be identical to
                // the baseline.
                if (!drawn.contains(x, y) && before.pixel(x, y) != after.pixel(x, y)) {
                    FAIL() << "pixel " << x << "," << y << " changed outside the painted part";
                }
            }
        }
        if (step.colonOnly) {
            // A colon-only change may paint at most a tenth of the width, 20 px of 205.
            EXPECT_LE(drawn.width(), clock->width() / 10);
        }
    }
}

TEST_F(WindowTest, ControlsSitWhereDesigned)
{
    TUhrFormular& w = create();
    struct Place
    {
        QWidget* control;
        QWidget* parent;
        QRect geometry;
    };
    const Place places[] = {
        {w.IconTrayImage, w.centralWidget(), {34, 5, 26, 26}},
        {w.Panel1, w.centralWidget(), {0, 42, 213, 80}},
        {w.SpeedButton1, w.Panel1, {164, 10, 33, 28}},
        {w.Label1, w.Panel1, {92, 12, 6, 20}},
        {w.Label4, w.Panel1, {92, 45, 6, 20}},
        {w.SpeedButton2, w.Panel1, {164, 42, 33, 28}},
        {w.EditMin, w.Panel1, {100, 11, 29, 25}},
        {w.SpinButton1, w.Panel1, {134, 44, 21, 25}},
        {w.EditInMin, w.Panel1, {100, 44, 29, 25}},
        {w.SpinButton2, w.Panel1, {134, 11, 21, 25}},
        {w.EditInStd, w.Panel1, {62, 44, 29, 25}},
        {w.EditStd, w.Panel1, {62, 11, 29, 25}},
        {w.Panel3, w.Panel1, {2, 2, 57, 72}},
        {w.Label2, w.Panel3, {6, 15, 53, 15}},
        {w.Label3, w.Panel3, {6, 44, 53, 15}},
        {w.Panel2, w.centralWidget(), {0, 0, 213, 42}},
        {w.TimeText, w.Panel2, {2, 2, 205, 34}},
    };
    // Geometry is relative to the parent, so a control in the wrong parent can fail both checks.
    for (const Place& p : places) {
        EXPECT_EQ(p.control->parentWidget(), p.parent) << p.control->objectName().toStdString();
        EXPECT_EQ(p.control->geometry(), p.geometry) << p.control->objectName().toStdString();
    }
    // 213 by 122 is Panel2 (42 high at y 0) stacked on Panel1 (80 high at y 42).
    EXPECT_EQ(w.centralWidget()->size(), QSize(213, 122));
    // The tray picture lies under the clock strip and is never seen.
    EXPECT_LT(w.centralWidget()->children().indexOf(w.IconTrayImage),
              w.centralWidget()->children().indexOf(w.Panel2));
}

TEST_F(WindowTest, WindowIsFixedAlwaysOnTopWithOnlyACloseBox)
{
    TUhrFormular& w = create();
    w.show();
    const Qt::WindowFlags flags = w.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tirilo ..."));
    EXPECT_FALSE(w.windowIcon().isNull());
}

TEST_F(WindowTest, ControlStatesAfterCreation)
{
    TUhrFormular& w = create();
    const QString fieldHint =
        QStringLiteral(" Linke Maustaste: doppelklicken - rechte Maustaste: klicken! ");
    // `hint` holds the stored hint and `showsHint` whether it is shown. EditInMin keeps fieldHint
    // but does not show it, so its tooltip is empty.
    struct State
    {
        QWidget* control;
        bool enabled;
        bool showsHint;
        QString hint;
    };
    const State states[] = {
        {w.SpeedButton1, false, true, QString()}, {w.SpeedButton2, false, true, QString()},
        {w.EditStd, true, true, fieldHint},       {w.EditMin, true, true, fieldHint},
        {w.EditInStd, true, true, fieldHint},     {w.EditInMin, true, false, fieldHint},
        {w.SpinButton1, true, false, QString()},  {w.SpinButton2, true, false, QString()},
    };
    for (const State& s : states) {
        const std::string name = s.control->objectName().toStdString();
        EXPECT_EQ(s.control->isEnabled(), s.enabled) << name;
        EXPECT_EQ(ShowsHint(s.control), s.showsHint) << name;
        EXPECT_EQ(Hint(s.control), s.hint) << name;
        // The tooltip equals the hint only when the hint is shown. Otherwise it must be empty.
        EXPECT_EQ(s.control->toolTip(), s.showsHint ? s.hint : QString()) << name;
    }
    EXPECT_FALSE(w.SpeedButton1->Down());
    EXPECT_TRUE(w.SpeedButton1->isCheckable());
    EXPECT_FALSE(w.SpeedButton2->isCheckable());
    // The glyph pointers are checked before use, so a missing glyph fails the test instead of
    // crashing it.
    ASSERT_TRUE(ClearGlyph && TrayGlyph);
    EXPECT_EQ(ClearGlyph->size(), QSize(24, 24));
    EXPECT_EQ(TrayGlyph->size(), QSize(24, 24));
    // Both images are converted to ARGB32 so that a difference in pixel format alone does not fail
    // the comparison.
    EXPECT_EQ(
        w.SpeedButton2->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32),
        ClearGlyph->toImage().convertToFormat(QImage::Format_ARGB32));

    for (TTimeEdit* edit : {w.EditStd, w.EditMin, w.EditInStd, w.EditInMin}) {
        const std::string name = edit->objectName().toStdString();
        EXPECT_TRUE(edit->text().isEmpty()) << name;
        EXPECT_EQ(edit->maxLength(), 2) << name;
        // With the TabFocus bit cleared, Tab never stops in a time field.
        EXPECT_EQ(edit->focusPolicy() & Qt::TabFocus, 0) << name;
        EXPECT_EQ(edit->contextMenuPolicy(), Qt::PreventContextMenu) << name;
        // Only EditInMin is editable, which matches the EditingKeys tests.
        EXPECT_EQ(edit->isReadOnly(), edit != w.EditInMin) << name;
    }
    EXPECT_EQ(w.Label2->text(), QStringLiteral("um .. "));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("in  ... "));
    EXPECT_EQ(w.Label1->text(), QStringLiteral(":"));
    EXPECT_TRUE(w.TimeText->text().isEmpty());
    EXPECT_EQ(w.Timer->interval(), 1000);
}

TEST_F(WindowTest, MenusHoldTheirItemsInOrder)
{
    TUhrFormular& w = create();
    struct Item
    {
        QAction* item;
        const char* caption;
        QKeySequence shortcut;
        bool enabled;
    };
    // Einschalten and Abstellen share Ctrl+A. In&fo has an empty sequence, whose native text is
    // empty, matching shortcutText of a caption with no tab.
    const Item items[] = {
        {w.Einschalten1, "Einsch&alten", QKeySequence(Qt::CTRL | Qt::Key_A), false},
        {w.Ausblenden2, "&Ikonisieren", QKeySequence(Qt::CTRL | Qt::Key_I), false},
        {w.Abstellen1, "&Abstellen", QKeySequence(Qt::CTRL | Qt::Key_A), false},
        {w.Lschen1, "&Löschen", QKeySequence(Qt::CTRL | Qt::Key_L), false},
        {w.berprfen1, "&Überprüfen", QKeySequence(Qt::CTRL | Qt::Key_U), true},
        {w.Einstellungen1, "&Einstellungen", QKeySequence(Qt::CTRL | Qt::Key_E), true},
        {w.Beenden1, "&Beenden", QKeySequence(Qt::CTRL | Qt::Key_B), true},
        {w.Inhalt1, "&Inhalt", QKeySequence(Qt::Key_F1), true},
        {w.Info1, "In&fo", QKeySequence(), true},
    };
    const std::vector<QAction*> inOrder = w.MenuItemsInOrder();
    // The ASSERT keeps the loop from indexing past the end of inOrder.
    ASSERT_EQ(inOrder.size(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const Item& it = items[i];
        EXPECT_EQ(inOrder[i], it.item) << it.caption;
        // fromUtf8 is needed for captions with umlauts such as "&Löschen" and "&Überprüfen".
        EXPECT_EQ(caption(it.item), QString::fromUtf8(it.caption));
        EXPECT_EQ(shortcutText(it.item), it.shortcut.toString(QKeySequence::NativeText))
            << it.caption;
        EXPECT_EQ(it.item->isEnabled(), it.enabled) << it.caption;
    }
    EXPECT_EQ(w.Datei1->title(), QStringLiteral("&Wecker"));
    EXPECT_EQ(w.Hilfe1->title(), QStringLiteral("&Hilfe"));
    int separators = 0;
    for (QAction* a : w.Datei1->actions()) {
        separators += a->isSeparator() ? 1 : 0;
    }
    // The Wecker menu holds three separators among its items.
    EXPECT_EQ(separators, 3);
}

TEST_F(WindowTest, CaptionAndMessageFollowTheSoundSwitches)
{
    struct Case
    {
        bool speaker, sound;
        const char* caption;
        bool message;
    };
    const Case cases[] = {
        {true, true, "Tirilo ...", false},
        {true, false, "Tirilo ...", false},
        {false, true, "Tirilo ...", false},
        {false, false, "Mirilo ...", true},
    };
    for (const Case& c : cases) {
        // The switches are set before create because caption and message are decided when the
        // window is made. Boxes are cleared so each case counts only its own.
        MutableSettings().SpeakerEnabled = c.speaker;
        MutableSettings().SoundEnabled = c.sound;
        messages.boxes.clear();
        TUhrFormular& w = create();
        EXPECT_EQ(w.windowTitle().toStdString(), c.caption);
        // Only with both switches off does the caption become "Mirilo ..." and exactly one
        // information box appear.
        ASSERT_EQ(messages.boxes.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages.boxes[0].kind, "information");
            EXPECT_EQ(messages.boxes[0].text, "Alle akustischen Warnungen sind ausgeschaltet!");
        }
    }
}

} // namespace
