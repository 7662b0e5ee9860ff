#include "Controls.h"

#include <QBitmap>
#include <QEvent>
#include <QFile>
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

#ifdef TIRILO_HAVE_LIBPNG
#include <png.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <utility>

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

namespace {

// A little-endian field of the file, or 0 past its end.
quint32 FieldAt(const QByteArray& data, qsizetype at, int bytes)
{
    if (at < 0 || at + bytes > data.size()) {
        return 0;
    }
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<uchar>(data[at + i]);
    }
    return value;
}

// An uncompressed Windows bitmap of 1, 4, 8, 16 (5-5-5), 24 or 32 bits per
// pixel, as the program's pictures are; a null image for anything else.
QImage ReadBitmap(const QByteArray& data)
{
    constexpr qsizetype fileHeader = 14;
    const auto bitsAt = qsizetype(FieldAt(data, 10, 4));
    const auto infoSize = qsizetype(FieldAt(data, fileHeader, 4));
    const auto width = static_cast<qint32>(FieldAt(data, fileHeader + 4, 4));
    const auto height = static_cast<qint32>(FieldAt(data, fileHeader + 8, 4));
    const auto depth = int(FieldAt(data, fileHeader + 14, 2));
    const quint32 compression = FieldAt(data, fileHeader + 16, 4);
    quint32 colours = FieldAt(data, fileHeader + 32, 4);
    const bool known =
        depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    // Small pictures only: nothing of ours is larger.
    if (!data.startsWith("BM") || infoSize < 40 || !known || compression != 0 || width <= 0 ||
        width > 4096 || height == 0 || height > 4096 || height < -4096) {
        return {};
    }
    if (depth <= 8 && (colours == 0 || colours > (1u << depth))) {
        colours = 1u << depth;
    }
    const qsizetype paletteAt = fileHeader + infoSize;
    const qsizetype rowBytes = ((qsizetype(width) * depth + 31) / 32) * 4;
    const int rows = std::abs(height);
    if (bitsAt < paletteAt || bitsAt + rowBytes * rows > data.size() ||
        (depth <= 8 && paletteAt + qsizetype(colours) * 4 > bitsAt)) {
        return {};
    }
    QImage image(width, rows, QImage::Format_RGB32);
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    for (int row = 0; row < rows; ++row) {
        // Stored from the bottom row up unless the height is negative.
        const uchar* in = bytes + bitsAt + rowBytes * row;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(height > 0 ? rows - 1 - row : row));
        for (int x = 0; x < width; ++x) {
            if (depth <= 8) {
                const int perByte = 8 / depth;
                const int shift = 8 - depth * (x % perByte + 1);
                const quint32 index = (in[x / perByte] >> shift) & ((1u << depth) - 1);
                const uchar* entry =
                    bytes + paletteAt + 4 * qsizetype(std::min(index, colours - 1));
                out[x] = qRgb(entry[2], entry[1], entry[0]);
            } else if (depth == 16) {
                const int v = in[2 * x] | (in[2 * x + 1] << 8);
                const auto five = [](int c) { return c << 3; }; // as Qt reads it
                out[x] = qRgb(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
            } else {
                const uchar* px = in + qsizetype(x) * (depth / 8);
                out[x] = qRgb(px[2], px[1], px[0]);
            }
        }
    }
    return image;
}

// A PNG file, decoded by the PNG library itself (where Qt's own copy of it
// is built into Qt, through Qt).
QImage ReadPng(const QByteArray& data)
{
#ifndef TIRILO_HAVE_LIBPNG
    const QImage image = QImage::fromData(data, "PNG");
    if (image.isNull() || image.width() > 4096 || image.height() > 4096) {
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32);
#else
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, data.constData(), std::size_t(data.size())) == 0) {
        return {};
    }
    // Small pictures only: nothing of ours is larger.
    if (png.width == 0 || png.width > 4096 || png.height == 0 || png.height > 4096) {
        png_image_free(&png);
        return {};
    }
    // Blue, green, red, alpha in memory: Qt's ARGB32 on this byte order.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()),
                              nullptr) == 0) {
        png_image_free(&png);
        return {};
    }
    return image;
#endif
}

} // namespace

TStyle::TStyle(QStyle* base) : QProxyStyle(base) {}

QIcon TStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                           const QWidget* widget) const
{
    const bool horizontal = which == SP_ToolBarHorizontalExtensionButton;
    if (!horizontal && which != SP_ToolBarVerticalExtensionButton) {
        return QProxyStyle::standardIcon(which, option, widget);
    }
    // Two chevrons pointing on, as the style's own pictures show.
    QPixmap arrows(16, 16);
    arrows.fill(Qt::transparent);
    {
        QPainter painter(&arrows);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
        if (!horizontal) {
            painter.translate(16, 0);
            painter.rotate(90);
        }
        for (const qreal x : {4.0, 9.0}) {
            painter.drawPolyline(QPolygonF({QPointF(x, 4), QPointF(x + 3.5, 8), QPointF(x, 12)}));
        }
    }
    return QIcon(arrows);
}

QImage ReadPicture(const QString& resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    if (data.startsWith("BM")) {
        return ReadBitmap(data);
    }
    if (data.startsWith("\x89PNG")) {
        return ReadPng(data);
    }
    return {};
}

QPixmap LoadTransparentBitmap(const QString& resourcePath)
{
    QImage image = ReadPicture(resourcePath);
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
    // The two texts of a minute alternate: their difference is looked for
    // once, not at every blink.
    const qint64 a = before.cacheKey();
    const qint64 b = after.cacheKey();
    const std::pair<qint64, qint64> pair(std::min(a, b), std::max(a, b));
    if (pair != changedBetween_) {
        changedBetween_ = pair;
        changed_ = Changed(before, after);
    }
    // Drawn at once rather than at the next pass of the event loop: no
    // event is posted, and the loop is not woken a second time.
    repaint(changed_);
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
