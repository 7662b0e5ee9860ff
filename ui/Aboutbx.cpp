/*
 * Builds the fixed-size info box, with a sunken panel the size of the whole dialog holding the
 * title, version and maker labels, the link and the ok button. The maker's name and site come from
 * build settings and can be any length, so FitToWidth shrinks their text to the label's width. For
 * that, each label's geometry and starting font must be set before the call. The link shows the
 * site through ShownAddress and opens MakerPage's address on a left click. The default ok button
 * accepts the box on a click or on Enter.
 */
#include "Aboutbx.h"

#include "Colours.h"
#include "Controls.h"

#include <DesktopServices.h>

#include <QFontMetrics>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release inside the label counts as a click, so pressing the link and dragging off it
    // opens nothing; the event still goes on to QLabel either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

namespace {

// The maker's name and site are build settings of any length: a text wider
// than its label is drawn smaller until it fits, down to a readable size.
void FitToWidth(QLabel* label)
{
    QFont font = label->font();
    // pixelSize() is -1 for a font sized in points, so only pixel-sized fonts such as DesignFont's
    // ever shrink; at 9 px the loop stops even if the text still overflows.
    while (font.pixelSize() > 9 &&
           QFontMetrics(font).boundingRect(label->text()).width() > label->contentsRect().width()) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    label->setFont(font);
}

} // namespace

QString TAboutBox::ShownAddress(const QString& site)
{
    QString shown = site;
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (shown.startsWith(scheme, Qt::CaseInsensitive)) {
            shown.remove(0, scheme.size());
        }
    }
    while (shown.endsWith(QLatin1Char('/'))) {
        shown.chop(1);
    }
    return shown;
}

QString TAboutBox::MakerPage()
{
    QString site = QStringLiteral(TIRILO_MAKER_SITE);
    if (!site.endsWith(QLatin1Char('/'))) {
        site += QLatin1Char('/');
    }
    return site + QStringLiteral("index.html");
}

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Tirilo ...  Info"));
    setFixedSize(202, 113);
    setFont(DesignFont(QStringLiteral("MS Sans Serif"), 10));
    SetColours(this, Colours::PanelGrey, QColor());

    auto* panel = new QFrame(this);
    panel->setGeometry(0, 0, 202, 113);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    SetColours(panel, Colours::PanelGrey, QColor());

    auto label = [panel](const QString& caption, const QRect& geometry, const QFont& font,
                         const QColor& colour) {
        auto* l = new QLabel(caption, panel);
        l->setGeometry(geometry);
        l->setFont(font);
        l->setTextFormat(Qt::PlainText);
        SetColours(l, QColor(), colour);
        return l;
    };
    Label1 = label(QStringLiteral("Tirilo ..."), QRect(7, 4, 88, 22),
                   DesignFont(QStringLiteral("Comic Sans MS"), 18), Colours::Teal);
    // As wide as its text: Arial's hinted digits take a pixel more here.
    Label4 = label(QStringLiteral("V3.00 - 07.11.2018"), QRect(9, 30, 100, 14),
                   DesignFont(QStringLiteral("Arial"), 11), Colours::Grey);
    Label3 = label(QStringLiteral(TIRILO_MAKER_NAME), QRect(9, 62, 120, 14),
                   DesignFont(QStringLiteral("Arial"), 11), Colours::Grey);

    // This comes after the label's geometry and font are set, because FitToWidth measures against
    // contentsRect and starts from the label's current font.
    FitToWidth(Label3);

    // The address as one writes it: without its scheme and closing slash.
    Label6 = new TLinkLabel(ShownAddress(QStringLiteral(TIRILO_MAKER_SITE)), panel);
    Label6->setGeometry(9, 90, 120, 16);
    Label6->setTextFormat(Qt::PlainText);
    QFont linkFont = DesignFont(QStringLiteral("MS Serif"), 13);
    linkFont.setUnderline(true);
    Label6->setFont(linkFont);
    FitToWidth(Label6);
    SetColours(Label6, QColor(), Colours::Navy);
    Label6->setCursor(Qt::PointingHandCursor);
    Label6->setToolTip(QStringLiteral("Wenn Sie meine Internetseiten anschauen wollen ..."));
    connect(Label6, &TLinkLabel::Clicked, this, &TAboutBox::Label6Click);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("ok"), panel);
    BitBtn1->setGeometry(133, 5, 60, 103);
    BitBtn1->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 15));
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn1->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::Label6Click()
{
    // The result is of no interest: without a browser the box simply stays.
    platform::OpenWebAddress(MakerPage());
}
