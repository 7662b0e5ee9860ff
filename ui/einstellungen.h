#pragma once
// The settings dialog: the drum roll and the chords on or off, and how often
// each repeats. It loads and stores the settings it shows itself.

#include <QDialog>

struct Settings;

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TForm2 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm2(QWidget* owner);

    // Shows the settings; without a wave output the drum roll is off and
    // cannot be switched on.
    void Load(const Settings& settings);
    // Stores what it shows into the settings the user changes at run time;
    // the drum roll's only where there is a wave output.
    void Store(const Settings& settings) const;
    // Whether it shows a sound source switched on.
    bool AnySoundOn() const;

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
