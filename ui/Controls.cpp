#include "Controls.h"

#include <QBitmap>
#include <QEvent>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QTextLayout>

#include <utility>

#include <algorithm>

namespace {
constexpr const char* HintProperty = "tiriloHint";
constexpr const char* ShowHintProperty = "tiriloShowHint";

void refreshToolTip(QWidget* w)
{
    w->setToolTip(ShowsHint(w) ? Hint(w) : QString());
}
} // namespace

void SetHint(QWidget* w, const QString& hint)
{
    w->setProperty(HintProperty, hint);
    refreshToolTip(w);
}

void SetShowHint(QWidget* w, bool show)
{
    w->setProperty(ShowHintProperty, show);
    refreshToolTip(w);
}

QString Hint(const QWidget* w)
{
    return w->property(HintProperty).toString();
}
bool ShowsHint(const QWidget* w)
{
    return w->property(ShowHintProperty).toBool();
}

namespace {

// Faces with the designed names and metrics that Debian installs outside
// fontconfig's folders (package fonts-wine). Each file is added as an
// application font the first time a window asks for its face, so a start
// pays only for the faces of the main window, and nothing scans a folder.
struct ApplicationFace
{
    const char* family;
    bool bold;
    const char* file;
};
constexpr ApplicationFace ApplicationFaces[] = {
    {"Tahoma", false, "/usr/share/wine/fonts/tahoma.ttf"},
    {"Tahoma", true, "/usr/share/wine/fonts/tahomabd.ttf"},
    // A bitmap face with the designed glyphs in their one common size (a
    // 13 px cell); bold is drawn from it.
    {"MS Sans Serif", false, "/usr/share/wine/fonts/ms_sans_serif.ttf"},
};

// Whether the designed face itself can be used: installed for fontconfig
// (the real one, say), or added from its file now.
bool HasDesignedFace(const QString& family, bool bold)
{
    static QHash<QString, bool> installed; // asked before adding any of ours
    static QHash<QString, bool> added;     // by file
    auto known = installed.constFind(family);
    if (known == installed.constEnd()) {
        // The installed families as listed, not hasFamily(): that also
        // resolves the name through fontconfig's substitution rules, a
        // costly search at start-up, and would take a rule's stand-in for
        // the face itself.
        static const QStringList families = QFontDatabase::families();
        known = installed.insert(family, families.contains(family, Qt::CaseInsensitive));
    }
    if (*known) {
        return true;
    }
    const ApplicationFace* face = nullptr;
    for (const ApplicationFace& f : ApplicationFaces) {
        if (family == QLatin1String(f.family) && (f.bold == bold || face == nullptr)) {
            face = &f;
        }
    }
    if (face == nullptr) {
        return false;
    }
    const QString file = QString::fromLatin1(face->file);
    auto done = added.constFind(file);
    if (done == added.constEnd()) {
        done = added.insert(file, QFontDatabase::addApplicationFont(file) >= 0);
    }
    return *done;
}

} // namespace

QString InstalledFamily(const QString& designed, bool bold)
{
    if (HasDesignedFace(designed, bold)) {
        return designed;
    }
    // Asking fontconfig for a face it does not have costs a fallback search
    // per family at start-up; naming the stand-in directly avoids it.
    static const QHash<QString, QString> standIns{
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("Lucida Sans Unicode"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")},
        {QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif")},
    };
    return standIns.value(designed, designed);
}

bool ShiftState::IsRightButtonAlone() const
{
    const Qt::KeyboardModifiers keys =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return buttons == Qt::RightButton && keys == Qt::NoModifier && !doubleClick;
}

QFont DesignFont(const QString& family, int pixelSize, bool bold)
{
    QFont font(InstalledFamily(family, bold));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void SetColours(QWidget* w, const QColor& background, const QColor& text)
{
    QPalette p = w->palette();
    if (background.isValid()) {
        p.setColor(QPalette::Window, background);
        p.setColor(QPalette::Base, background);
        p.setColor(QPalette::Button, background);
        w->setAutoFillBackground(true);
    }
    if (text.isValid()) {
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::ButtonText, text);
    }
    w->setPalette(p);
}

TPanel::TPanel(QWidget* parent, const QColor& background) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    SetColours(this, background, QColor());
}

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TSpeedButton::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(event->button(), ShiftState{event->buttons(), event->modifiers(), false});
    if (event->button() == Qt::LeftButton) {
        QToolButton::mousePressEvent(event);
    } else {
        event->accept();
    }
}

void TSpeedButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit MouseDown(event->button(), ShiftState{event->buttons(), event->modifiers(), true});
    if (event->button() == Qt::LeftButton) {
        // The second press of a fast double-click is a press like any other
        // for a toggle button: it must flip it back.
        QToolButton::mousePressEvent(event);
    } else {
        event->accept();
    }
}

TTimeEdit::TTimeEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(2);
    setFrame(true);
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setCursor(Qt::PointingHandCursor);
}

bool TTimeEdit::event(QEvent* event)
{
    // A field never claims a key combination with Ctrl or Alt: those belong
    // to the window's menu shortcuts, even while the field has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier) ||
            (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35)) {
            event->ignore();
            return false;
        }
    }
    return QLineEdit::event(event);
}

void TTimeEdit::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(event->button(), ShiftState{event->buttons(), event->modifiers(), false});
    if (event->button() == Qt::LeftButton) {
        QLineEdit::mousePressEvent(event);
    } else {
        event->accept();
    }
}

void TTimeEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit DblClick();
    } else {
        emit MouseDown(event->button(), ShiftState{event->buttons(), event->modifiers(), true});
    }
    event->accept();
}

void TTimeEdit::keyPressEvent(QKeyEvent* event)
{
    // Only a printable character is typing. The X server gives keys that
    // edit without typing one a control character as their text (Delete
    // "\x7f", BackSpace "\b"): those go on to the field.
    const QString text = event->text();
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); })) {
        emit KeyPress(event);
        if (event->isAccepted()) {
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

TSpinButton::TSpinButton(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    const QPixmap upArrow = LoadTransparentBitmap(QStringLiteral(":/SPINUP"));
    const QPixmap downArrow = LoadTransparentBitmap(QStringLiteral(":/SPINDOWN"));
    for (QToolButton* arrow : {up_, down_}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setAutoRepeatDelay(RepeatDelayMs);
        arrow->setAutoRepeatInterval(RepeatIntervalMs);
    }
    up_->setIcon(QIcon(upArrow));
    down_->setIcon(QIcon(downArrow));
    up_->setIconSize(QSize(9, 6));
    down_->setIconSize(QSize(9, 6));
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    connect(up_, &QToolButton::clicked, this, &TSpinButton::UpClick);
    connect(down_, &QToolButton::clicked, this, &TSpinButton::DownClick);
}

void TSpinButton::resizeEvent(QResizeEvent* event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    up_->setGeometry(0, 0, w, h / 2);
    down_->setGeometry(0, h / 2, w, h - h / 2);
}

QPixmap LoadTransparentBitmap(const QString& resourcePath)
{
    // The format named: a resource name without suffix would otherwise make
    // the reader load every image plugin to ask which one knows the data.
    QImage image(resourcePath, "BMP");
    if (image.isNull()) {
        return {};
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == transparent) {
                line[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    return QPixmap::fromImage(image);
}

void SetChangedText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text) {
        edit->setText(text);
    }
}

struct TClockText::Line
{
    QString text;
    QImage drawn; // the whole control, background and text
};

TClockText::TClockText(QWidget* parent) : QWidget(parent)
{
    // Every pixel comes from the drawn line: nothing below it is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TClockText::~TClockText() = default;

void TClockText::setText(const QString& text)
{
    if (text == text_) {
        return;
    }
    const QString old = std::exchange(text_, text);
    setAccessibleName(text_);
    if (!isVisible()) {
        return;
    }
    // Copies: laying out the second text may drop the first from the cache.
    const QImage before = LaidOut(old).drawn;
    const QImage after = LaidOut(text_).drawn;
    // Drawn at once rather than at the next pass of the event loop: no
    // event is posted, and the loop is not woken a second time.
    repaint(Changed(before, after));
}

QRect TClockText::Changed(const QImage& before, const QImage& after) const
{
    if (before.size() != after.size()) {
        return rect();
    }
    int left = after.width();
    int right = -1;
    int top = after.height();
    int bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < after.width(); ++x) {
            if (a[x] != b[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    // In the control's own pixels, wholly covering the changed device pixels.
    const qreal scale = after.devicePixelRatio();
    return QRectF(QPointF(left / scale, top / scale),
                  QPointF((right + 1) / scale, (bottom + 1) / scale))
        .toAlignedRect();
}

const TClockText::Line& TClockText::LaidOut(const QString& text)
{
    const qreal scale = devicePixelRatioF();
    for (const Line& line : lines_) {
        if (line.text == text && line.drawn.size() == size() * scale) {
            return line;
        }
    }
    // The texts of one minute are kept; older ones are not shown again.
    if (lines_.size() >= 2) {
        lines_.erase(lines_.begin());
    }
    Line line{text, QImage(size() * scale, QImage::Format_RGB32)};
    line.drawn.setDevicePixelRatio(scale);
    const QColor background = palette().color(QPalette::Window);
    const QColor ink = palette().color(QPalette::WindowText);
    line.drawn.fill(background);

    // A blank between two characters is laid out as a colon drawn in the
    // background's colour, so that the digits keep their places while the
    // colon blinks. Every separator is a run of its own, shown or not, so
    // that both texts are shaped alike and differ in the colon's pixels only.
    QString shaped = text;
    QList<QTextLayout::FormatRange> separators;
    for (qsizetype i = 1; i + 1 < shaped.size(); ++i) {
        const bool blank = shaped[i] == QLatin1Char(' ') && shaped[i - 1] != QLatin1Char(' ') &&
                           shaped[i + 1] != QLatin1Char(' ');
        if (blank || shaped[i] == QLatin1Char(':')) {
            shaped[i] = QLatin1Char(':');
            QTextLayout::FormatRange range;
            range.start = int(i);
            range.length = 1;
            range.format.setForeground(blank ? background : ink);
            separators.append(range);
        }
    }
    QTextLayout layout(shaped, font(), &line.drawn);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(separators);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    row.setLineWidth(width());
    layout.endLayout();
    // Centred as a label centres its line.
    row.setPosition(QPointF(0, (height() - row.height()) / 2));
    {
        QPainter painter(&line.drawn);
        painter.setPen(ink);
        layout.draw(&painter, QPointF());
    }
    lines_.push_back(std::move(line));
    return lines_.back();
}

void TClockText::paintEvent(QPaintEvent* event)
{
    const Line& line = LaidOut(text_);
    QPainter painter(this);
    for (const QRect& part : event->region()) {
        painter.drawImage(part, line.drawn,
                          QRectF(part.topLeft() * line.drawn.devicePixelRatio(),
                                 part.size() * line.drawn.devicePixelRatio()));
    }
}

void TClockText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        lines_.clear();
        update();
    }
    QWidget::changeEvent(event);
}
