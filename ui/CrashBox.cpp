/*
 * Builds the fixed-size box with four one-line plain-text Tahoma labels down the left and one OK
 * button on the right that accepts the dialog. The labels start empty and stay public, so the
 * caller fills them before showing the box.
 */
#include "CrashBox.h"

#include "Colours.h"
#include "Controls.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

TForm1::TForm1(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form1"));
    // Without the close and system buttons, and with reject() doing nothing, the OK button or
    // Enter are the only ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(206, 79);
    setFont(DesignFont(QStringLiteral("MS Sans Serif"), 10));
    SetColours(this, Colours::PanelGrey, QColor());

    auto line = [this](const QRect& geometry, const QColor& colour) {
        auto* label = new QLabel(this);
        label->setGeometry(geometry);
        label->setTextFormat(Qt::PlainText);
        label->setFont(DesignFont(QStringLiteral("Tahoma"), 12));
        SetColours(label, QColor(), colour);
        return label;
    };
    // From top to bottom the labels run Label1, Label4, Label2, Label3; only Label2 is navy.
    Label1 = line(QRect(7, 7, 143, 14), Colours::Teal);
    Label4 = line(QRect(7, 23, 143, 14), Colours::Teal);
    Label2 = line(QRect(7, 38, 112, 15), Colours::Navy);
    Label3 = line(QRect(7, 54, 143, 15), Colours::Teal);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral(" "),
                              this);
    BitBtn1->setGeometry(158, 5, 41, 64);
    // Default and auto-default make Enter press this button.
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}
