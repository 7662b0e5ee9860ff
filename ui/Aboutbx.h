#pragma once
#include <QDialog>
#include <QLabel>

class QPushButton;

// A label that reports a left click, for the link to the maker's page.
class TLinkLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner);

    // The page opened by the link: index.html of the maker's web site.
    static QString MakerPage();
    // The web address as the box shows it: "https://example.org/" as
    // "example.org".
    static QString ShownAddress(const QString& site);

    void Label6Click();

    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    TLinkLabel* Label6 = nullptr;
    QPushButton* BitBtn1 = nullptr;

public slots:
    // There is no close box and no cancel: only the button or Enter close it.
    void reject() override {}
};
