#pragma once
// The few widget kinds the windows are built from, with the behaviour the
// window logic relies on: hints that can be switched off, a flat toggle
// button whose down state flips before its click handler runs, fields that
// report double-clicks and right presses with their shift state, and spin
// arrows that act on release and repeat while held.

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QProxyStyle>
#include <QToolButton>

#include <memory>
#include <utility>
#include <vector>

class QLabel;

// Hints: the text a control shows on hover, and whether it shows it.
void SetHint(QWidget* w, const QString& hint);
void SetShowHint(QWidget* w, bool show);
QString Hint(const QWidget* w);
bool ShowsHint(const QWidget* w);

// The shift state of a mouse press: which buttons and keys, and whether the
// press is the second one of a double-click.
struct ShiftState
{
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    bool doubleClick = false;

    // Exactly the right button: no other button, no Shift, Ctrl or Alt, no
    // double-click mark.
    bool IsRightButtonAlone() const;
};

// The designed faces are Windows fonts. Tahoma and MS Sans Serif come with
// their own names and metrics from Wine's fonts; elsewhere a face with the
// designed metrics stands in (Liberation Sans for Arial, Liberation Serif
// for Times New Roman and MS Serif) or, where Debian has none, the nearest
// one (DejaVu Sans for Lucida Sans Unicode, Comic Neue for Comic Sans MS).
QString InstalledFamily(const QString& designed, bool bold = false);
QFont DesignFont(const QString& family, int pixelSize, bool bold = false);
void SetColours(QWidget* w, const QColor& background, const QColor& text);

class TPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent, const QColor& background);
};

class TSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent);
    bool Down() const { return isChecked(); }
    void SetDown(bool down) { setChecked(down); }

signals:
    void MouseDown(Qt::MouseButton button, ShiftState shift);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TTimeEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TTimeEdit(QWidget* parent);

signals:
    void DblClick();
    void MouseDown(Qt::MouseButton button, ShiftState shift);
    // Every key that types a character; the handler decides its fate.
    void KeyPress(QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Two stacked arrow buttons, the up arrow above. An arrow acts when the left
// button is released over it; held down it also acts 400 ms after the press
// and then every 100 ms.
// Sets the field's text unless it already shows it: setting a field's text
// always moves its cursor, drops its selection and draws it.
void SetChangedText(QLineEdit* edit, const QString& text);

class TSpinButton : public QWidget
{
    Q_OBJECT
public:
    explicit TSpinButton(QWidget* parent);
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

    static constexpr int RepeatDelayMs = 400;
    static constexpr int RepeatIntervalMs = 100;

signals:
    void UpClick();
    void DownClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};

// The desktop's style, but for the menu bar's extension arrows: the style
// reads them from picture files, and reading a picture file the way it does
// loads every image-format plugin there is to ask which of them knows it.
// The arrows are drawn here instead.
class TStyle : public QProxyStyle
{
public:
    explicit TStyle(QStyle* base);
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override;
};

// One of the program's own pictures, a Windows bitmap or a PNG file, read
// without Qt's image reader: that would load every image-format plugin there
// is to ask which of them knows the data. A null image for anything else.
QImage ReadPicture(const QString& resourcePath);

// A bitmap resource with its transparent colour, the colour of its
// bottom-left pixel, made transparent.
QPixmap LoadTransparentBitmap(const QString& resourcePath);

// The clock's line of text, centred as a plain-text label centres it, at a
// fraction of the cost of a label that is set anew every second: the two
// texts of a minute are laid out once and drawn once each into an image,
// and a new text copies onto the window at once only what changed: the
// colon's rectangle at a blink, the line at a new minute. A blank between
// two characters is as wide as a colon, so that the digits stay where they
// are while the colon blinks. Nothing is drawn while hidden.
class TClockText : public QWidget
{
    Q_OBJECT
public:
    explicit TClockText(QWidget* parent);
    ~TClockText() override;
    QString text() const { return text_; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line;
    // The line of the text's minute: the text drawn with its separators
    // shown and hidden, and where the two differ.
    const Line& LaidOut(const QString& text);
    // The text's picture of the whole control.
    const QImage& Drawn(const QString& text);

    QString text_;
    std::unique_ptr<Line> line_;
    QString mixedText_;
    QImage mixed_;
};
