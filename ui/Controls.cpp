#include "Controls.h"

#include <QBitmap>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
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

namespace {

// A blank between two characters stands for a hidden colon; a colon is a
// shown one.
bool IsSeparator(const QString& text, qsizetype i)
{
    if (i < 1 || i + 1 >= text.size()) {
        return false;
    }
    return text[i] == QLatin1Char(':') ||
           (text[i] == QLatin1Char(' ') && text[i - 1] != QLatin1Char(' ') &&
            text[i + 1] != QLatin1Char(' '));
}

// The text with every separator as a colon: the texts of one minute share it.
QString Shaped(const QString& text)
{
    QString shaped = text;
    for (qsizetype i = 1; i + 1 < shaped.size(); ++i) {
        if (IsSeparator(text, i)) {
            shaped[i] = QLatin1Char(':');
        }
    }
    return shaped;
}

enum class Separators
{
    Shown,
    Hidden,
    Mixed
};

Separators SeparatorsOf(const QString& text)
{
    bool shown = false;
    bool hidden = false;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (IsSeparator(text, i)) {
            (text[i] == QLatin1Char(':') ? shown : hidden) = true;
        }
    }
    return shown && hidden ? Separators::Mixed : hidden ? Separators::Hidden : Separators::Shown;
}

} // namespace

struct TClockText::Line
{
    QString shaped;
    QImage shown;     // the whole control, background and text
    QImage hidden;    // the same with the separators in the background's colour
    QRect separators; // every pixel in which the two differ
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
    const Line* before = line_ && line_->shaped == Shaped(old) ? line_.get() : nullptr;
    const Line& line = LaidOut(text_);
    // A blink changes the separators' pixels alone; a new minute the line.
    // Drawn at once rather than at the next pass of the event loop: no
    // event is posted, and the loop is not woken a second time.
    repaint(&line == before ? line.separators : rect());
}

namespace {

// The control's line laid out once, centred as a label centres its line, and
// drawn once with each pen; the parts of the text without a colour of their
// own take the pen's. With the separators' area: every pixel in which
// drawings with different pens for them can differ.
struct Drawings
{
    std::vector<QImage> images;
    QRect separators;
};

Drawings DrawLine(const QWidget& control, const QString& shaped,
                  const QList<QTextLayout::FormatRange>& formats,
                  std::initializer_list<QColor> pens)
{
    const qreal scale = control.devicePixelRatioF();
    QImage canvas(control.size() * scale, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(scale);
    QTextLayout layout(shaped, control.font(), &canvas);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    row.setLineWidth(control.width());
    layout.endLayout();
    row.setPosition(QPointF(0, (control.height() - row.height()) / 2));

    Drawings drawings;
    for (const QColor& pen : pens) {
        QImage image = canvas.copy();
        image.fill(control.palette().color(QPalette::Window));
        QPainter painter(&image);
        painter.setPen(pen);
        layout.draw(&painter, QPointF());
        drawings.images.push_back(std::move(image));
    }
    // A separator's ink may reach past its own cell: the glyph's bounds
    // count too, and a pixel more for the smoothing of its edges.
    const QRectF colon = QFontMetricsF(control.font(), &canvas).boundingRect(QLatin1Char(':'));
    QRectF area;
    for (qsizetype i = 1; i + 1 < shaped.size(); ++i) {
        if (shaped[i] == QLatin1Char(':')) {
            const qreal x = row.cursorToX(int(i));
            const QRectF cell(x, row.y(), row.cursorToX(int(i) + 1) - x, row.height());
            area |= cell | colon.translated(x, row.y() + row.ascent());
        }
    }
    drawings.separators = area.toAlignedRect().adjusted(-1, -1, 1, 1) & control.rect();
    return drawings;
}

// One more character of the text in a colour of its own: a separator is a
// range of its own, so that every layout of a text breaks it into the same
// runs.
void Colour(QList<QTextLayout::FormatRange>& formats, const QString& text, qsizetype at,
            const QColor& colour)
{
    if (!IsSeparator(text, at) && !formats.isEmpty() && !IsSeparator(text, at - 1) &&
        formats.back().start + formats.back().length == at &&
        formats.back().format.foreground().color() == colour) {
        ++formats.back().length;
        return;
    }
    QTextLayout::FormatRange range;
    range.start = int(at);
    range.length = 1;
    range.format.setForeground(colour);
    formats.append(range);
}

} // namespace

const TClockText::Line& TClockText::LaidOut(const QString& text)
{
    const qreal scale = devicePixelRatioF();
    const QString shaped = Shaped(text);
    if (line_ && line_->shaped == shaped && line_->shown.size() == size() * scale &&
        line_->shown.devicePixelRatio() == scale) {
        return *line_;
    }
    // The characters between the separators have the ink as their colour;
    // the separators take the pen's. So one layout draws both texts of a
    // minute, shaped alike, differing in the separators' pixels only.
    const QColor ink = palette().color(QPalette::WindowText);
    QList<QTextLayout::FormatRange> formats;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsSeparator(text, i)) {
            Colour(formats, text, i, ink);
        }
    }
    Drawings drawn = DrawLine(*this, shaped, formats, {ink, palette().color(QPalette::Window)});
    line_ = std::make_unique<Line>(
        Line{shaped, std::move(drawn.images[0]), std::move(drawn.images[1]), drawn.separators});
    return *line_;
}

const QImage& TClockText::Drawn(const QString& text)
{
    const Line& line = LaidOut(text);
    switch (SeparatorsOf(text)) {
    case Separators::Shown:
        return line.shown;
    case Separators::Hidden:
        return line.hidden;
    case Separators::Mixed:
        break;
    }
    // Some separators shown, others not (no clock's text): each in its
    // colour, from a layout of its own.
    if (mixedText_ != text || mixed_.size() != line.shown.size()) {
        const QColor ink = palette().color(QPalette::WindowText);
        const QColor background = palette().color(QPalette::Window);
        QList<QTextLayout::FormatRange> formats;
        for (qsizetype i = 0; i < text.size(); ++i) {
            Colour(formats, text, i,
                   IsSeparator(text, i) && text[i] == QLatin1Char(' ') ? background : ink);
        }
        mixed_ = std::move(DrawLine(*this, line.shaped, formats, {ink}).images[0]);
        mixedText_ = text;
    }
    return mixed_;
}

void TClockText::paintEvent(QPaintEvent* event)
{
    const QImage& drawn = Drawn(text_);
    QPainter painter(this);
    for (const QRect& part : event->region()) {
        painter.drawImage(part, drawn,
                          QRectF(part.topLeft() * drawn.devicePixelRatio(),
                                 part.size() * drawn.devicePixelRatio()));
    }
}

void TClockText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        line_.reset();
        mixedText_.clear();
        update();
    }
    QWidget::changeEvent(event);
}
