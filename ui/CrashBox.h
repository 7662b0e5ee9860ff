#pragma once
// The small box shown at start when the last run ended while an alarm was
// armed: the alarm was missed, or it still lies ahead and is taken over.

#include <QDialog>

class QLabel;
class QPushButton;

class TForm1 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm1(QWidget* owner);

    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* BitBtn1 = nullptr;

public slots:
    // No close box and no cancel: only the button or Enter close it.
    void reject() override {}
};
