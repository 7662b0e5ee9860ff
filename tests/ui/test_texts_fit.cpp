// Every text of every window is wholly visible in its control, with the
// faces installed on this machine: the ink of each text, placed the way its
// control places it, lies within the control's content rectangle. A face or
// a text that no longer fits fails here with the control and the figures.

#include "Fakes.h"

#include <Aboutbx.h>
#include <CrashBox.h>
#include <einstellungen.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <cstdint>

namespace {

// A text as a control shows it: its font, the rectangle it may use, and how
// it is placed there.
struct Shown
{
    QString text;
    QFont font;
    QRectF box;
    Qt::Alignment align;
    bool wrap = false;
    qreal reserved = 0; // width the control keeps beside the text (a cursor)
};

// What of the text lies outside its box, in words and pixels; empty when
// all of it is visible.
std::string Cut(const Shown& s)
{
    const QFontMetricsF fm(s.font);
    // The lines as the control breaks them.
    QTextLayout layout(s.text, s.font);
    QTextOption option;
    option.setWrapMode(s.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    std::vector<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(s.wrap ? s.box.width() : 1e6);
        line.setPosition(QPointF(0, height));
        height += fm.lineSpacing();
        lines.push_back(line);
    }
    layout.endLayout();
    height -= fm.leading();

    qreal top = s.box.top();
    if (s.align & Qt::AlignVCenter) {
        top += (s.box.height() - height) / 2;
    } else if (s.align & Qt::AlignBottom) {
        top += s.box.height() - height;
    }
    std::string cut;
    auto report = [&](const char* side, qreal by) {
        if (by > 0.01) {
            cut += std::string(cut.empty() ? "" : ", ") + side + " by " +
                   QString::number(by, 'f', 1).toStdString() + " px";
        }
    };
    for (const QTextLine& line : lines) {
        // Blanks at the end of a line have no ink (some faces give them a box).
        QString piece = s.text.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && piece.back().isSpace()) {
            piece.chop(1);
        }
        const qreal advance = line.naturalTextWidth() + s.reserved;
        qreal left = s.box.left();
        if (s.align & Qt::AlignHCenter) {
            left += (s.box.width() - advance) / 2;
        } else if (s.align & Qt::AlignRight) {
            left += s.box.width() - advance;
        }
        const qreal baseline = top + line.y() + fm.ascent();
        const QRectF ink = fm.tightBoundingRect(piece).translated(left, baseline);
        if (ink.isEmpty()) {
            continue;
        }
        report("left", s.box.left() - ink.left());
        report("right", std::max(ink.right(), left + advance) - s.box.right());
        report("top", s.box.top() - ink.top());
        report("bottom", ink.bottom() - s.box.bottom());
    }
    return cut;
}

Shown OfLabel(const QLabel* l)
{
    QRectF box = l->contentsRect();
    box.adjust(l->margin(), l->margin(), -l->margin(), -l->margin());
    return {l->text(), l->font(), box, l->alignment(), l->wordWrap()};
}

// The clock's line, drawn as a centred label.
Shown OfClock(const TClockText* c)
{
    return {c->text(), c->font(), c->contentsRect(), Qt::AlignCenter, false};
}

// The text of a line edit: its frame, text margins and the fixed inner
// margins of the widget (2 px beside, 1 px above and below), and a pixel
// for the cursor after the text, which the line edit keeps in view.
Shown OfLineEdit(const QLineEdit* e)
{
    QStyleOptionFrame option;
    option.initFrom(e);
    option.rect = e->rect();
    option.lineWidth =
        e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
    option.state |= QStyle::State_Sunken;
    QRectF box = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
    box = box.marginsRemoved(e->textMargins().toMarginsF());
    box.adjust(2, 1, -2, -1);
    return {e->displayText(), e->font(), box, e->alignment(), false, 1};
}

Shown OfCheckBox(const QCheckBox* c)
{
    QStyleOptionButton option;
    option.initFrom(c);
    option.text = c->text();
    const QRectF box = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, c);
    return {c->text(), c->font(), box, Qt::AlignLeft | Qt::AlignVCenter};
}

// Every visible text of a window, each with the control that shows it.
std::vector<std::pair<std::string, Shown>> TextsOf(QWidget* window)
{
    std::vector<std::pair<std::string, Shown>> texts;
    auto name = [window](const QWidget* w) {
        QString n = w->objectName().startsWith(QLatin1String("qt_")) ? QString() : w->objectName();
        for (const QWidget* p = w->parentWidget(); p != nullptr && p != window;
             p = p->parentWidget()) {
            if (n.isEmpty()) {
                n = p->objectName();
            }
        }
        return (window->objectName() + QLatin1Char('/') + n + QStringLiteral(" \"") +
                w->property("shownText").toString() + QLatin1Char('"'))
            .toStdString();
    };
    auto add = [&](QWidget* w, Shown s) {
        w->setProperty("shownText", s.text);
        texts.emplace_back(name(w), std::move(s));
    };
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (l->isVisibleTo(window) && l->pixmap().isNull()) {
            add(l, OfLabel(l));
        }
    }
    for (TClockText* c : window->findChildren<TClockText*>()) {
        if (c->isVisibleTo(window)) {
            add(c, OfClock(c));
        }
    }
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        if (e->isVisibleTo(window)) {
            add(e, OfLineEdit(e));
        }
    }
    for (QCheckBox* c : window->findChildren<QCheckBox*>()) {
        if (c->isVisibleTo(window)) {
            add(c, OfCheckBox(c));
        }
    }
    return texts;
}

// The texts of a window that are cut, one line each; empty when all fit.
// Also the parts a control draws beside its text: a tick box wholly inside
// its check box, a button's glyph and caption inside the button, the menu
// titles inside the menu bar.
std::string CutTexts(QWidget* window)
{
    window->show();
    QCoreApplication::processEvents();
    std::string cuts;
    for (const auto& [name, shown] : TextsOf(window)) {
        if (const std::string cut = Cut(shown); !cut.empty()) {
            cuts += name + ": cut at the " + cut + "\n";
        }
    }
    for (QCheckBox* c : window->findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        option.initFrom(c);
        const QRect tick = c->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, c);
        if (!c->rect().contains(tick)) {
            cuts += window->objectName().toStdString() + "/" + c->text().toStdString() +
                    ": tick box " + std::to_string(tick.width()) + "x" +
                    std::to_string(tick.height()) + " at " + std::to_string(tick.y()) +
                    " does not fit the height " + std::to_string(c->height()) + "\n";
        }
    }
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        const QRect box = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        const int needed = QFontMetrics(b->font()).horizontalAdvance(b->text()) +
                           (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
        if (needed > box.width()) {
            cuts += window->objectName().toStdString() + "/button \"" + b->text().toStdString() +
                    "\": needs " + std::to_string(needed) + " px of " +
                    std::to_string(box.width()) + "\n";
        }
    }
    if (auto* bar = window->findChild<QMenuBar*>(); bar != nullptr && bar->isVisible()) {
        for (QAction* a : bar->actions()) {
            if (!bar->rect().contains(bar->actionGeometry(a))) {
                cuts += "menu \"" + a->text().toStdString() + "\" outside the menu bar\n";
            }
        }
    }
    return cuts;
}

// Every two-digit text a field can show, in a field of the given window.
std::string CutDigits(QWidget* window, QLineEdit* field)
{
    const QString kept = field->text();
    std::string cuts;
    for (int n = 0; n < 100; ++n) {
        field->setText(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        if (const std::string cut = Cut(OfLineEdit(field)); !cut.empty()) {
            cuts += window->objectName().toStdString() + "/" + field->objectName().toStdString() +
                    " \"" + field->text().toStdString() + "\": cut at the " + cut + "\n";
        }
    }
    field->setText(kept);
    return cuts;
}

TEST_F(WindowTest, MainWindowTextsFitInEverySituation)
{
    struct Situation
    {
        const char* name;
        std::function<void()> reach;
    };
    const Situation situations[] = {
        {"empty", [this] { create(); }},
        {"entry ready today",
         [this] {
             at(10, 3, 27);
             create().EditMinDblClick();
         }},
        {"entry ready tomorrow",
         [this] {
             at(23, 58, 0);
             create().EditMinDblClick();
         }},
        {"armed",
         [this] {
             at(10, 3, 27);
             TUhrFormular& w = create();
             w.EditMinDblClick();
             w.Einschalten1->trigger();
         }},
        {"sounding", [this] { fired(); }},
        {"after the alarm",
         [this] {
             fired();
             sounds.End();
         }},
    };
    for (const Situation& s : situations) {
        s.reach();
        TUhrFormular& w = *window;
        for (int tick = 0; tick < 2; ++tick) { // both phases of the colon
            w.TimerTimer();
            EXPECT_EQ(CutTexts(&w), "") << s.name;
        }
        if (std::string(s.name) == "entry ready tomorrow") {
            EXPECT_EQ(w.Label2->text(), QStringLiteral("morgen"));
        }
    }
    // Every time the clock can show, every number the fields can hold.
    TUhrFormular& w = *window;
    for (int h = 0; h < 24; ++h) {
        for (int m = 0; m < 60; ++m) {
            w.TimeText->setText(QStringLiteral("%1:%2  ")
                                    .arg(h, 2, 10, QLatin1Char('0'))
                                    .arg(m, 2, 10, QLatin1Char('0')));
            ASSERT_EQ(Cut(OfClock(w.TimeText)), "") << w.TimeText->text().toStdString();
        }
    }
    for (QLineEdit* field : {w.EditStd, w.EditMin, w.EditInStd, w.EditInMin}) {
        EXPECT_EQ(CutDigits(&w, field), "");
    }
}

// The dots of a colon as its label draws it: the boxes around the groups of
// dark pixels, top to bottom.
std::vector<QRect> ColonDots(QLabel* label)
{
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    std::vector<QRect> dots;
    for (int y = 0; y < image.height(); ++y) {
        QRect row;
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 96) {
                row |= QRect(x, y, 1, 1);
            }
        }
        if (row.isNull()) {
            continue;
        }
        if (!dots.empty() && dots.back().bottom() == y - 1) {
            dots.back() |= row;
        } else {
            dots.push_back(row);
        }
    }
    return dots;
}

TEST_F(WindowTest, TheColonsBetweenTheFieldsAreBoldAndWhole)
{
    TUhrFormular& w = create();
    w.show();
    for (QLabel* colon : {w.Label1, w.Label4}) {
        const std::vector<QRect> dots = ColonDots(colon);
        ASSERT_EQ(dots.size(), 2u) << colon->objectName().toStdString();
        for (const QRect& dot : dots) {
            // Bold: two pixels at least each way, inside the label.
            EXPECT_GE(dot.width(), 2) << dot.x() << "," << dot.y();
            EXPECT_GE(dot.height(), 2) << dot.x() << "," << dot.y();
            EXPECT_TRUE(colon->rect().contains(dot));
        }
        // As wide as each other, one above the other.
        EXPECT_EQ(dots[0].size(), dots[1].size());
        EXPECT_EQ(dots[0].left(), dots[1].left());
        // Set off like a colon of that size, not stacked into one bar.
        EXPECT_GE(dots[1].top() - dots[0].bottom(), 3);
    }
    EXPECT_EQ(CutTexts(&w), "");
}

TEST_F(WindowTest, CrashBoxTextsFitWithTheLongestDate)
{
    struct Case
    {
        const char* stored;
        int h; // the start on 24.12.2018
        const char* caption;
    };
    // The written form is always 19 characters; its digits are drawn widest
    // as eights in some faces and zeros in others.
    const Case cases[] = {
        {"28.08.2018 08:08:08", 9, "Leider verpaßt!"},
        {"30.10.2020 00:00:00", 9, "Noch nicht verpaßt!"},
        {"24.12.2018 23:58:58", 6, "Noch nicht verpaßt!"},
        {"24.12.2018 07:30:00", 8, "Leider verpaßt!"},
        {"25.12.2018", 6, "Noch nicht verpaßt!"},
    };
    for (const Case& c : cases) {
        now = EncodeDate(2018, 12, 24) + MakeTime(c.h, 0, 0, 0);
        WritePlannedAlarm(c.stored);
        std::string caption;
        std::string cuts = "no box";
        dialogs.whileShown = [&](QDialog& box) {
            caption = box.windowTitle().toStdString();
            cuts = CutTexts(&box);
            box.hide();
        };
        create();
        EXPECT_EQ(caption, c.caption) << c.stored;
        EXPECT_EQ(cuts, "") << c.stored;
        EXPECT_EQ(CutTexts(window.get()), "") << c.stored; // the entry taken over
    }
}

TEST_F(WindowTest, SettingsDialogTextsFitWithTheGreatestCounts)
{
    struct Case
    {
        bool cardPresent;
        int soundLoops, speakerLoops;
    };
    const Case cases[] = {
        {true, 255, 255}, {true, 1, 1}, {true, 10, 3}, {false, 255, 255}, {true, 188, 200},
    };
    for (const Case& c : cases) {
        MutableSettings().SoundCardPresent = c.cardPresent;
        MutableSettings().SoundLoops = static_cast<std::uint16_t>(c.soundLoops);
        MutableSettings().SpeakerLoops = static_cast<std::uint16_t>(c.speakerLoops);
        TUhrFormular& w = create();
        std::string cuts = "no dialog";
        dialogs.whileShown = [&](QDialog& box) {
            cuts = CutTexts(&box);
            box.hide();
        };
        w.Einstellungen1->trigger();
        EXPECT_EQ(cuts, "") << c.cardPresent << " " << c.soundLoops << " " << c.speakerLoops;
    }
    // Every count either spin edit can show.
    TForm2 form(nullptr);
    form.show();
    for (int n = 1; n <= 255; ++n) {
        for (QSpinBox* spin : {form.SpinEdit1, form.SpinEdit2}) {
            spin->setValue(n);
            ASSERT_EQ(Cut(OfLineEdit(spin->findChild<QLineEdit*>())), "") << n;
        }
    }
}

TEST_F(WindowTest, AboutBoxTextsFitWithTheDefaultMaker)
{
    TAboutBox box(nullptr);
    EXPECT_EQ(CutTexts(&box), "");
}

} // namespace
