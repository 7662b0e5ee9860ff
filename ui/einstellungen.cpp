/*
 * Builds the settings dialog and moves values between it and the settings. Each control is made by
 * a small factory that applies one shared proxy style, which caps the tick boxes at 13 px and
 * widens the spin fields. Load fills the controls from the settings, and Store writes them back.
 * Without a sound card, the drum roll's box and count are disabled and keep their stored values.
 * AnySoundOn answers from the boxes as they are shown.
 */
#include "einstellungen.h"

#include "Colours.h"
#include "Controls.h"

#include <Globals.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>

namespace {

// A count from 1 to 255 that changes only by its arrows and the arrow keys.
QSpinBox* makeCount(QWidget* parent, const QRect& geometry, int value, const QString& hint,
                    QStyle* style)
{
    auto* spin = new QSpinBox(parent);
    spin->setGeometry(geometry);
    spin->setRange(1, 255);
    spin->setSingleStep(1);
    spin->setValue(value);
    // The field is read-only, so typing cannot change the count. Three characters are enough for
    // the largest value, 255.
    if (auto* text = spin->findChild<QLineEdit*>()) {
        text->setReadOnly(true);
        text->setMaxLength(3);
    }
    // The style is shared by all the dialog's controls. The dialog owns it, not the spin box.
    spin->setStyle(style);
    spin->setFont(DesignFont(QStringLiteral("Tahoma"), 15));
    SetColours(spin, Colours::PanelGrey, QColor());
    SetHint(spin, hint);
    SetShowHint(spin, true);
    return spin;
}

// The controls as the dialog was designed for: tick boxes of 13 px (its
// check boxes are 13 and 14 px high), and spin edits whose field holds
// "255" beside narrow arrows. The widget set's own would cut them.
class TDialogStyle : public QProxyStyle
{
public:
    // A new base style with the application style's name sits under the proxy. The application's
    // own style object is not changed.
    TDialogStyle() : QProxyStyle(QApplication::style()->name()) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) {
            // A base metric of 16 becomes 13, while one of 11 stays 11.
            return std::min(size, 13);
        }
        return size;
    }
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        QRect r = QProxyStyle::subControlRect(control, option, part, widget);
        if (control == CC_SpinBox) {
            // The arrows lose ArrowsNarrower pixels on their left, the field
            // gains them and FieldWider in all.
            if (part == SC_SpinBoxUp || part == SC_SpinBoxDown) {
                // With arrows spanning x 29..44, the left edge moves to 34. Arrows narrower than 5
                // px shrink to a single pixel column instead of turning inside out.
                r.setLeft(std::min(r.right(), r.left() + ArrowsNarrower));
            } else if (part == SC_SpinBoxEditField) {
                // The field grows 3 px to the left and 5 px to the right, 8 px in all, so its
                // right edge meets the arrows' new left edge.
                r.adjust(-(FieldWider - ArrowsNarrower), 0, ArrowsNarrower, 0);
            }
        }
        return r;
    }

private:
    static constexpr int ArrowsNarrower = 5;
    static constexpr int FieldWider = 8;
};

QCheckBox* makeSwitch(QWidget* parent, const QString& caption, const QRect& geometry, QStyle* style)
{
    auto* box = new QCheckBox(caption, parent);
    box->setGeometry(geometry);
    // Every box starts checked, and Load then sets its real state.
    box->setChecked(true);
    box->setStyle(style);
    box->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 15));
    SetColours(box, QColor(), Colours::Teal);
    return box;
}

QLabel* makeLabel(QWidget* parent, const QString& caption, const QRect& geometry)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(geometry);
    label->setWordWrap(true);
    label->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 11));
    SetColours(label, QColor(), Colours::Teal);
    return label;
}

} // namespace

TForm2::TForm2(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form2"));
    // There is only a title bar, with no close box; since reject does nothing, only the button or
    // Enter closes the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral(" Einstellungen"));
    setFixedSize(196, 130);
    setFont(DesignFont(QStringLiteral("MS Sans Serif"), 10));
    SetColours(this, Colours::PanelGrey, QColor());

    auto* panel = new QFrame(this);
    panel->setGeometry(0, 0, 196, 130);
    SetColours(panel, Colours::PanelGrey, QColor());

    // The order of creation is the tab order.
    auto* dialogStyle = new TDialogStyle;
    // Parenting the style to the dialog frees it together with the controls that use it.
    dialogStyle->setParent(this);
    CheckBox1 = makeSwitch(panel, QStringLiteral("Trommel"), QRect(10, 18, 79, 14), dialogStyle);
    CheckBox2 = makeSwitch(panel, QStringLiteral("Piepser"), QRect(10, 54, 79, 13), dialogStyle);
    SpinEdit1 = makeCount(panel, QRect(89, 11, 45, 31), 10,
                          QStringLiteral(" Anzahl der Trommelwirbel "), dialogStyle);
    SpinEdit2 = makeCount(panel, QRect(89, 47, 45, 31), 3,
                          QStringLiteral("Anzahl der a-moll-Akkorde "), dialogStyle);
    Label1 = makeLabel(panel, QStringLiteral("Trommel-  wirbel"), QRect(141, 11, 46, 26));
    Label2 = makeLabel(panel, QStringLiteral("Pieps- akkorde"), QRect(141, 47, 39, 26));

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral(" "),
                              panel);
    BitBtn1->setGeometry(10, 88, 178, 31);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm2::Load(const Settings& settings)
{
    // Without a sound card, the drum count keeps its initial 10 and is disabled along with its
    // box.
    if (settings.SoundCardPresent) {
        CheckBox1->setEnabled(true);
        SpinEdit1->setValue(settings.SoundLoops);
        CheckBox1->setChecked(settings.SoundEnabled);
    } else {
        CheckBox1->setEnabled(false);
        CheckBox1->setChecked(false);
        SpinEdit1->setEnabled(false);
    }
    SpinEdit2->setValue(settings.SpeakerLoops);
    CheckBox2->setChecked(settings.SpeakerEnabled);
}

void TForm2::Store(const Settings& settings) const
{
    // The spin range of 1 to 255 means the cast to 16 bits never cuts a value.
    settings.SpeakerLoops = static_cast<std::uint16_t>(SpinEdit2->value());
    settings.SpeakerEnabled = CheckBox2->isChecked();
    // Without a sound card, the stored drum roll values are left untouched and survive.
    if (settings.SoundCardPresent) {
        settings.SoundLoops = static_cast<std::uint16_t>(SpinEdit1->value());
        settings.SoundEnabled = CheckBox1->isChecked();
    }
}

bool TForm2::AnySoundOn() const
{
    // This reads the boxes as shown, so it can be asked before Store writes anything.
    return CheckBox1->isChecked() || CheckBox2->isChecked();
}
