#pragma once
// The settings dialog: the drum roll and the chords on or off, and how often
// each repeats. It holds no logic; the main window fills it and reads it back.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TForm2 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm2(QWidget* owner);

    QCheckBox* CheckBox1 = nullptr; // "Trommel": the drum roll
    QCheckBox* CheckBox2 = nullptr; // "Piepser": the chords
    QSpinBox* SpinEdit1 = nullptr;  // drum rolls per alarm
    QSpinBox* SpinEdit2 = nullptr;  // chords per alarm
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr;

public slots:
    // No close box and no cancel: the button or Enter close it.
    void reject() override {}
};
