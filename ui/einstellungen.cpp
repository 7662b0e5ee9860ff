#include "einstellungen.h"

#include "Colours.h"
#include "Controls.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>

namespace {

// A count from 1 to 255 that changes only by its arrows and the arrow keys.
QSpinBox* makeCount(QWidget* parent, const QRect& geometry, int value, const QString& hint)
{
    auto* spin = new QSpinBox(parent);
    spin->setGeometry(geometry);
    spin->setRange(1, 255);
    spin->setSingleStep(1);
    spin->setValue(value);
    if (auto* text = spin->findChild<QLineEdit*>()) {
        text->setReadOnly(true);
        text->setMaxLength(3);
    }
    spin->setFont(DesignFont(QStringLiteral("Tahoma"), 15));
    SetColours(spin, Colours::PanelGrey, QColor());
    SetHint(spin, hint);
    SetShowHint(spin, true);
    return spin;
}

QCheckBox* makeSwitch(QWidget* parent, const QString& caption, const QRect& geometry)
{
    auto* box = new QCheckBox(caption, parent);
    box->setGeometry(geometry);
    box->setChecked(true);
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
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral(" Einstellungen"));
    setFixedSize(196, 130);
    setFont(DesignFont(QStringLiteral("MS Sans Serif"), 10));
    SetColours(this, Colours::PanelGrey, QColor());

    auto* panel = new QFrame(this);
    panel->setGeometry(0, 0, 196, 130);
    SetColours(panel, Colours::PanelGrey, QColor());

    // The order of creation is the tab order.
    CheckBox1 = makeSwitch(panel, QStringLiteral("Trommel"), QRect(10, 18, 79, 14));
    CheckBox2 = makeSwitch(panel, QStringLiteral("Piepser"), QRect(10, 54, 79, 13));
    SpinEdit1 =
        makeCount(panel, QRect(89, 11, 45, 31), 10, QStringLiteral(" Anzahl der Trommelwirbel "));
    SpinEdit2 =
        makeCount(panel, QRect(89, 47, 45, 31), 3, QStringLiteral("Anzahl der a-moll-Akkorde "));
    Label1 = makeLabel(panel, QStringLiteral("Trommel-  wirbel"), QRect(141, 11, 46, 26));
    Label2 = makeLabel(panel, QStringLiteral("Pieps- akkorde"), QRect(141, 47, 39, 26));

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral(" "),
                              panel);
    BitBtn1->setGeometry(10, 88, 178, 31);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}
