// Draws every picture of the main window and writes it in the exact file form the window
// expects: the 16-colour icons as 4-bit palette PNGs, the glyph bitmaps as classic BMP files
// with a transparent colour in their bottom-left pixel. The pictures are committed beside this
// program; run it again (regenerate.sh) only when a picture is to change.
//
// Usage: tirilo_gen_pictures OUTPUT_FOLDER

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------

// Colours of the clock. The 32-pixel icons use only those in kIconPalette (at most 16 entries,
// entry 0 transparent), so each of their pixels maps onto an entry exactly.
namespace ink {
const QRgb clear = qRgba(0, 0, 0, 0);
const QRgb black = qRgb(0, 0, 0);
const QRgb bodyDark = qRgb(112, 0, 0);
const QRgb body = qRgb(222, 24, 24);
const QRgb bodyLight = qRgb(255, 128, 112);
const QRgb bellDark = qRgb(136, 84, 0);
const QRgb bell = qRgb(255, 204, 0);
const QRgb bellLight = qRgb(255, 246, 160);
const QRgb face = qRgb(255, 255, 255);
const QRgb faceShade = qRgb(216, 216, 224); // never silver 192: that is the strip's key colour
const QRgb tick = qRgb(120, 120, 128);
const QRgb metal = qRgb(64, 64, 72);
const QRgb ray = qRgb(255, 192, 0);
const QRgb rayDark = qRgb(232, 136, 0);
} // namespace ink

const std::vector<QRgb> kIconPalette = {
    ink::clear,     ink::black, ink::bodyDark,  ink::body, ink::bodyLight, ink::bellDark, ink::bell,
    ink::bellLight, ink::face,  ink::faceShade, ink::tick, ink::metal,     ink::ray,
};

// The 16 colours of the classic 4-bit bitmap palette, in their customary order.
const std::array<QRgb, 16> kStandardPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};
constexpr uint8_t kStdBlack = 0;
constexpr uint8_t kStdOlive = 3;
constexpr uint8_t kStdWhite = 15;

const QRgb kStripKey = qRgb(192, 192, 192); // silver: transparent in the clock strip
constexpr uint16_t kSpinKey555 = (15u << 10) | (15u << 5) | 0u; // olive 123,123,0 in 5-5-5

// ---------------------------------------------------------------------------------------------
// The alarm clock, drawn in a 32 × 32 design space
// ---------------------------------------------------------------------------------------------

constexpr double kPi = std::numbers::pi;
// Outlines run along pixel centres of the 32-pixel icon: centres on .5, whole radii.
const QPointF kBodyCentre(15.5, 17.5);
constexpr double kBodyRadius = 10.0;
constexpr double kFaceRadius = 7.0;
constexpr double kBellTilt = 40.0;     // degrees between a bell's axis and the vertical
constexpr double kBellDistance = 11.0; // from the body's centre to the mouth of a bell
constexpr double kBellRadius = 4.8;
constexpr double kBellHeight = 5.6;

QPointF polar(QPointF centre, double degreesFromTop, double radius)
{
    const double a = degreesFromTop * kPi / 180.0;
    return centre + QPointF(radius * std::sin(a), -radius * std::cos(a));
}

QPen pen(QRgb colour, double width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    return QPen(QColor::fromRgba(colour), width, Qt::SolidLine, cap, Qt::RoundJoin);
}

// How fine the drawing may be: the 32-pixel icon gets one-pixel lines and leaves out the small
// details (knobs on the bells, shade on the dial, the boss of the hands) that would only be
// noise at that size; the large icons get proportionally thinner outlines.
struct Detail
{
    double outline; // design units
    double hand;
    bool smooth;
};

void paintBell(QPainter& p, double tilt, const Detail& d)
{
    p.save();
    p.translate(polar(kBodyCentre, tilt, kBellDistance));
    p.rotate(tilt);
    // Local space: the mouth of the bell at the origin, the dome rising towards -y. The case
    // is drawn over the mouth, so only the crown and the two ends of the rim show.
    const double r = kBellRadius;
    const double h = kBellHeight;
    // The profile of a bell: a round dome whose flanks flare out into the rim.
    const double neck = 0.6;
    QPainterPath bell;
    bell.moveTo(-r - 1.2, 0.9);
    bell.quadTo(-r, 0.6, -r, -neck);
    bell.arcTo(QRectF(-r, -h, 2 * r, 2 * (h - neck)), 180.0, -180.0);
    bell.quadTo(r, 0.6, r + 1.2, 0.9);
    bell.quadTo(0.0, 2.0, -r - 1.2, 0.9);
    bell.closeSubpath();

    p.setPen(pen(ink::bellDark, d.outline));
    p.setBrush(QColor::fromRgb(ink::bell));
    if (d.smooth) {
        p.drawEllipse(QPointF(0.0, -h - 0.5), 1.2, 1.2); // knob on the crown
    }
    p.drawPath(bell);
    // a glint on the side facing the light, the upper left of the picture
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(ink::bellLight));
    if (d.smooth) {
        p.drawEllipse(QPointF(-2.0, -2.8), 1.2, 1.2);
    } else {
        p.drawRect(QRectF(-2.5, -3.5, 2.0, 2.0));
    }
    p.restore();
}

void paintRays(QPainter& p, double tilt, const Detail& d)
{
    // Three short strokes fanning out beyond the dome of the bell.
    const QPointF base = polar(kBodyCentre, tilt, kBellDistance);
    const double side = tilt < 0 ? -1.0 : 1.0;
    for (const double spread : {-55.0, 0.0, 55.0}) {
        const double a = tilt + spread * side;
        const QPointF from = polar(base, a, spread == 0.0 ? 8.0 : 6.8);
        const QPointF to = polar(base, a, spread == 0.0 ? 11.2 : 10.0);
        if (d.smooth) {
            p.setPen(pen(ink::rayDark, 1.7 * d.hand));
            p.drawLine(from, to);
            p.setPen(pen(ink::ray, 0.9 * d.hand));
            p.drawLine(from, to);
        } else {
            p.setPen(pen(ink::ray, 1.5, Qt::FlatCap));
            p.drawLine(from, to);
        }
    }
}

void paintClock(QPainter& p, bool ringing, const Detail& d)
{
    if (ringing) {
        // Leave room around the bells for the rays: the clock shrinks towards its feet.
        p.save();
        p.translate(kBodyCentre.x(), 31.0);
        p.scale(0.84, 0.84);
        p.translate(-kBodyCentre.x(), -31.0);
        paintClock(p, false, d);
        paintRays(p, -kBellTilt, d);
        paintRays(p, kBellTilt, d);
        p.restore();
        return;
    }

    // Hammer between the bells.
    p.setPen(pen(ink::metal, d.outline * 1.4, Qt::FlatCap));
    const double mid = kBodyCentre.x();
    p.drawLine(QPointF(mid, kBodyCentre.y() - kBodyRadius), QPointF(mid, 4.5));
    p.setPen(pen(ink::black, d.outline));
    p.setBrush(QColor::fromRgb(ink::metal));
    p.drawEllipse(QPointF(mid, 3.5), 1.5, 1.0);

    paintBell(p, -kBellTilt, d);
    paintBell(p, kBellTilt, d);

    // Feet.
    for (const double side : {-1.0, 1.0}) {
        const QPointF hip = polar(kBodyCentre, 180.0 - side * 38.0, kBodyRadius - 1.0);
        const QPointF toe = polar(kBodyCentre, 180.0 - side * 42.0, kBodyRadius + 2.8);
        p.setPen(pen(ink::black, 2.2, Qt::RoundCap));
        p.drawLine(hip, toe);
    }

    // Case.
    p.setPen(pen(ink::bodyDark, d.outline));
    p.setBrush(QColor::fromRgb(ink::body));
    p.drawEllipse(kBodyCentre, kBodyRadius, kBodyRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(ink::bodyLight));
    {
        // a highlight crescent on the upper left of the case
        QPainterPath outer;
        outer.addEllipse(kBodyCentre, kBodyRadius - d.outline * 0.5 - 0.7,
                         kBodyRadius - d.outline * 0.5 - 0.7);
        QPainterPath inner;
        inner.addEllipse(kBodyCentre + QPointF(0.9, 0.9), kBodyRadius - 1.2, kBodyRadius - 1.2);
        QPainterPath wedge;
        wedge.moveTo(kBodyCentre);
        wedge.arcTo(QRectF(kBodyCentre - QPointF(20, 20), QSizeF(40, 40)), 100.0, 70.0);
        wedge.closeSubpath();
        p.drawPath(outer.subtracted(inner).intersected(wedge));
    }

    // Dial.
    p.setPen(pen(ink::bodyDark, d.outline));
    p.setBrush(QColor::fromRgb(ink::face));
    p.drawEllipse(kBodyCentre, kFaceRadius, kFaceRadius);
    if (d.smooth) {
        // a soft shade along the lower right of the dial
        QPainterPath dial;
        dial.addEllipse(kBodyCentre, kFaceRadius - d.outline * 0.5, kFaceRadius - d.outline * 0.5);
        QPainterPath lit;
        lit.addEllipse(kBodyCentre - QPointF(0.9, 0.9), kFaceRadius - 0.6, kFaceRadius - 0.6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(ink::faceShade));
        p.drawPath(dial.subtracted(lit));
    }

    // Hour marks at 12, 3, 6 and 9.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(ink::tick));
    for (int i = 0; i < 4; ++i) {
        const QPointF at = polar(kBodyCentre, 90.0 * i, kFaceRadius - 2.0);
        if (d.smooth) {
            p.drawEllipse(at, 0.8, 0.8);
        } else {
            p.drawRect(QRectF(at - QPointF(0.5, 0.5), QSizeF(1.0, 1.0)));
        }
    }

    // Hands at ten past ten.
    p.setPen(pen(ink::black, d.hand, d.smooth ? Qt::RoundCap : Qt::SquareCap));
    p.drawLine(kBodyCentre, polar(kBodyCentre, -45.0, 3.0 * std::numbers::sqrt2));
    p.drawLine(kBodyCentre, polar(kBodyCentre, 45.0, 4.0 * std::numbers::sqrt2));
    if (d.smooth) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(ink::black));
        p.drawEllipse(kBodyCentre, 0.9 * d.hand, 0.9 * d.hand);
    }
}

// Full-colour icon of any size, smooth edges.
QImage renderSmooth(int size, bool ringing)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.translate(16.0 - kBodyCentre.x(), 0.0); // the design is centred on a pixel column
    paintClock(p, ringing, Detail{0.75, 1.25, true});
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The 32-pixel icon: hard edges, palette colours only. The clock is drawn without smoothing at
// eight times the size, and each pixel takes the colour that covers most of its 8 × 8 samples
// (outline colours counting extra, so that one-pixel lines survive), or stays transparent when
// at least half of it is. The design puts outlines and hands on pixel centres, so this
// keeps every shape exact and symmetric.
QImage renderPixelIcon(bool ringing)
{
    constexpr int n = 8;
    QImage big(32 * n, 32 * n, QImage::Format_ARGB32);
    big.fill(ink::clear);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.scale(n, n);
    paintClock(p, ringing, Detail{1.0, 1.0, false});
    p.end();

    const auto weight = [](QRgb c) {
        return c == ink::black || c == ink::bodyDark || c == ink::metal ? 5 : 3;
    };
    QImage image(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            int clearCount = 0;
            std::vector<std::pair<QRgb, int>> votes;
            for (int v = 0; v < n; ++v) {
                for (int u = 0; u < n; ++u) {
                    const QRgb c = big.pixel(x * n + u, y * n + v);
                    if (qAlpha(c) < 128) {
                        ++clearCount;
                        continue;
                    }
                    auto it = std::find_if(votes.begin(), votes.end(),
                                           [&](const auto& e) { return e.first == c; });
                    if (it == votes.end()) {
                        votes.emplace_back(c, weight(c));
                    } else {
                        it->second += weight(c);
                    }
                }
            }
            if (2 * clearCount >= n * n) {
                image.setPixel(x, y, ink::clear);
                continue;
            }
            const auto best = std::max_element(
                votes.begin(), votes.end(), [](auto& a, auto& b) { return a.second < b.second; });
            image.setPixel(x, y, best->first);
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// Pixel buffers and palette mapping
// ---------------------------------------------------------------------------------------------

int colourDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Maps a picture onto a palette whose entry 0 is transparent; nearly transparent pixels take
// entry 0, all others the nearest opaque entry.
std::vector<uint8_t> toIndices(const QImage& image, const std::vector<QRgb>& palette)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) < 128) {
                out.push_back(0);
                continue;
            }
            size_t best = 1;
            for (size_t i = 1; i < palette.size(); ++i) {
                if (colourDistance(c, palette[i]) < colourDistance(c, palette[best])) {
                    best = i;
                }
            }
            out.push_back(uint8_t(best));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// File writers
// ---------------------------------------------------------------------------------------------

void put16(QByteArray& b, uint32_t v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}

void put32(QByteArray& b, uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

void putBe32(QByteArray& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        b.append(char((v >> shift) & 0xff));
    }
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

uint32_t crc32(const QByteArray& data)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (const char ch : data) {
        c = table[(c ^ uint8_t(ch)) & 0xff] ^ (c >> 8);
    }
    return c ^ 0xffffffffu;
}

void pngChunk(QByteArray& png, const char* type, const QByteArray& body)
{
    putBe32(png, uint32_t(body.size()));
    QByteArray typed(type, 4);
    typed.append(body);
    png.append(typed);
    putBe32(png, crc32(typed));
}

// A palette PNG of bit depth 4: a true 16-colour picture. Qt's own writer always stores
// palette pictures with one byte per pixel.
void writePng4(const QString& path, int w, int h, const std::vector<uint8_t>& indices,
               const std::vector<QRgb>& palette)
{
    if (palette.size() > 16) {
        throw std::logic_error("a 4-bit PNG holds at most 16 colours");
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);

    QByteArray ihdr;
    putBe32(ihdr, uint32_t(w));
    putBe32(ihdr, uint32_t(h));
    ihdr.append(char(4)); // bit depth
    ihdr.append(char(3)); // colour type: palette
    ihdr.append(char(0)); // deflate
    ihdr.append(char(0)); // adaptive filtering
    ihdr.append(char(0)); // not interlaced
    pngChunk(png, "IHDR", ihdr);

    QByteArray plte;
    QByteArray trns;
    int lastTranslucent = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        plte.append(char(qRed(palette[i])));
        plte.append(char(qGreen(palette[i])));
        plte.append(char(qBlue(palette[i])));
        trns.append(char(qAlpha(palette[i])));
        if (qAlpha(palette[i]) != 255) {
            lastTranslucent = int(i);
        }
    }
    pngChunk(png, "PLTE", plte);
    if (lastTranslucent >= 0) {
        pngChunk(png, "tRNS", trns.left(lastTranslucent + 1));
    }

    QByteArray raw;
    for (int y = 0; y < h; ++y) {
        raw.append(char(0)); // filter: none
        for (int x = 0; x < w; x += 2) {
            const uint8_t hi = indices[size_t(y * w + x)];
            const uint8_t lo = x + 1 < w ? indices[size_t(y * w + x + 1)] : 0;
            raw.append(char((hi << 4) | lo));
        }
    }
    // qCompress yields a zlib stream behind a four-byte length of its own.
    pngChunk(png, "IDAT", qCompress(raw, 9).mid(4));
    pngChunk(png, "IEND", QByteArray());
    writeFile(path, png);
}

// BITMAPFILEHEADER + BITMAPINFOHEADER (BI_RGB), then the palette and the bottom-up rows, each
// padded to a multiple of four bytes. `row(y, out)` appends the unpadded bytes of picture row y.
void writeBmp(const QString& path, int w, int h, int bitsPerPixel, const std::vector<QRgb>& palette,
              const std::function<void(int, QByteArray&)>& row)
{
    const uint32_t stride = ((uint32_t(w) * uint32_t(bitsPerPixel) + 31) / 32) * 4;
    const uint32_t imageSize = stride * uint32_t(h);
    const uint32_t paletteSize = uint32_t(palette.size()) * 4;
    const uint32_t offset = 14 + 40 + paletteSize;

    QByteArray b;
    b.append("BM", 2);
    put32(b, offset + imageSize);
    put32(b, 0); // reserved
    put32(b, offset);

    put32(b, 40); // header size
    put32(b, uint32_t(w));
    put32(b, uint32_t(h)); // positive: bottom-up
    put16(b, 1);           // planes
    put16(b, uint32_t(bitsPerPixel));
    put32(b, 0); // BI_RGB
    put32(b, imageSize);
    put32(b, 3780); // 96 dpi
    put32(b, 3780);
    put32(b, uint32_t(palette.size()));
    put32(b, 0); // all colours important

    for (const QRgb c : palette) {
        b.append(char(qBlue(c)));
        b.append(char(qGreen(c)));
        b.append(char(qRed(c)));
        b.append(char(0));
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray line;
        row(y, line);
        if (uint32_t(line.size()) > stride) {
            throw std::logic_error("BMP row longer than its stride");
        }
        line.append(QByteArray(int(stride) - line.size(), '\0'));
        b.append(line);
    }
    writeFile(path, b);
}

void writeBmp24(const QString& path, const QImage& image)
{
    writeBmp(path, image.width(), image.height(), 24, {}, [&](int y, QByteArray& out) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            out.append(char(qBlue(c)));
            out.append(char(qGreen(c)));
            out.append(char(qRed(c)));
        }
    });
}

void writeBmp4(const QString& path, int w, int h, const std::vector<uint8_t>& indices)
{
    const std::vector<QRgb> palette(kStandardPalette.begin(), kStandardPalette.end());
    writeBmp(path, w, h, 4, palette, [&](int y, QByteArray& out) {
        for (int x = 0; x < w; x += 2) {
            const uint8_t hi = indices[size_t(y * w + x)];
            const uint8_t lo = x + 1 < w ? indices[size_t(y * w + x + 1)] : 0;
            out.append(char((hi << 4) | lo));
        }
    });
}

void writeBmp16(const QString& path, int w, int h, const std::vector<uint16_t>& pixels555)
{
    writeBmp(path, w, h, 16, {}, [&](int y, QByteArray& out) {
        for (int x = 0; x < w; ++x) {
            put16(out, pixels555[size_t(y * w + x)]);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The pictures
// ---------------------------------------------------------------------------------------------

// A glyph cell of the strip: the hard-edged icon on the silver key colour.
QImage onKey(const QImage& icon, bool greyed)
{
    QImage cell(icon.size(), QImage::Format_RGB32);
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb c = icon.pixel(x, y);
            if (qAlpha(c) < 128) {
                cell.setPixel(x, y, kStripKey);
                continue;
            }
            QRgb out = c;
            if (greyed) {
                // Flattened into a narrow band of greys, the way disabled glyphs look.
                const int luma = (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
                const int g = 88 + luma * 140 / 255;
                out = qRgb(g, g, g);
            }
            if ((out & 0xffffff) == (kStripKey & 0xffffff)) {
                out = qRgb(194, 194, 194); // a picture pixel of the key colour would vanish
            }
            cell.setPixel(x, y, out);
        }
    }
    return cell;
}

double segmentDistance(double px, double py, QPointF a, QPointF b)
{
    const double vx = b.x() - a.x();
    const double vy = b.y() - a.y();
    const double wx = px - a.x();
    const double wy = py - a.y();
    const double t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(wx - t * vx, wy - t * vy);
}

// A stroke glyph on the olive key: black within `core` of the strokes, white within `edge`.
std::vector<uint8_t> strokeGlyph(int w, int h, const std::vector<std::pair<QPointF, QPointF>>& seg,
                                 double core, double edge)
{
    std::vector<uint8_t> idx(size_t(w * h), kStdOlive);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double d = 1e9;
            for (const auto& [a, b] : seg) {
                d = std::min(d, segmentDistance(x + 0.5, y + 0.5, a, b));
            }
            if (d <= core) {
                idx[size_t(y * w + x)] = kStdBlack;
            } else if (d <= edge) {
                idx[size_t(y * w + x)] = kStdWhite;
            }
        }
    }
    return idx;
}

std::vector<uint8_t> drawCross()
{
    // A bold X: two diagonals through the middle of the 24 × 24 square.
    const double lo = 6.0;
    const double hi = 18.0;
    return strokeGlyph(24, 24,
                       {{QPointF(lo, lo), QPointF(hi, hi)}, {QPointF(hi, lo), QPointF(lo, hi)}},
                       1.45, 2.55);
}

std::vector<uint8_t> drawDoubleChevron()
{
    // Two chevrons side by side, pointing right.
    std::vector<std::pair<QPointF, QPointF>> seg;
    for (const double x0 : {5.0, 12.0}) {
        const QPointF tip(x0 + 6.0, 12.0);
        seg.push_back({QPointF(x0, 6.0), tip});
        seg.push_back({tip, QPointF(x0, 18.0)});
    }
    return strokeGlyph(24, 24, seg, 1.45, 2.55);
}

std::vector<uint16_t> drawSpinArrow(bool up)
{
    // 9 × 6: a four-row triangle, seven pixels across at its base, centred.
    constexpr int w = 9;
    constexpr int h = 6;
    std::vector<uint16_t> px(size_t(w * h), kSpinKey555);
    for (int row = 0; row < 4; ++row) {
        const int y = up ? 1 + row : 4 - row;
        for (int x = 4 - row; x <= 4 + row; ++x) {
            px[size_t(y * w + x)] = 0; // black
        }
    }
    return px;
}

// ---------------------------------------------------------------------------------------------
// Read-back check: every file is read again by Qt, as the program will read it.
// ---------------------------------------------------------------------------------------------

enum class Corner
{
    Transparent, // icons: the bottom-left pixel lies outside the picture
    Key,         // bitmaps: the bottom-left pixel is exactly the transparent colour
    Key555,      // 16-bit bitmaps: the transparent colour as a 5-bit-per-channel value
};

struct Expect
{
    const char* file;
    int width;
    int height;
    const char* form;
    Corner corner;
    QRgb key = 0;
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

uint32_t le(const QByteArray& b, int at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | uint8_t(b.at(at + i));
    }
    return v;
}

uint32_t be32(const QByteArray& b, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v = (v << 8) | uint8_t(b.at(at + i));
    }
    return v;
}

QString rgbText(QRgb c)
{
    return QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// What the file itself says about its form, to print beside Qt's reading.
QString storedForm(const QByteArray& b)
{
    if (b.startsWith("\x89PNG") && b.size() > 26) {
        const int depth = uint8_t(b.at(24));
        const int type = uint8_t(b.at(25));
        if (type == 3) {
            const int plte = b.indexOf("PLTE");
            const int entries = plte >= 4 ? int(be32(b, plte - 4)) / 3 : 0;
            return QStringLiteral("PNG %1-bit palette, %2 entries%3")
                .arg(depth)
                .arg(entries)
                .arg(b.contains("tRNS") ? QStringLiteral(" + tRNS") : QString());
        }
        return QStringLiteral("PNG %1-bit %2").arg(depth).arg(type == 6 ? "RGBA" : "other");
    }
    if (b.startsWith("BM") && b.size() > 54) {
        const uint32_t bits = le(b, 28, 2);
        const uint32_t compression = le(b, 30, 4);
        const int32_t height = int32_t(le(b, 22, 4));
        return QStringLiteral("BMP %1 bpp %2 %3, %4 colours in table")
            .arg(bits)
            .arg(compression == 0 ? "BI_RGB" : "compressed")
            .arg(height > 0 ? "bottom-up" : "top-down")
            .arg(le(b, 46, 4));
    }
    return QStringLiteral("unknown form");
}

bool verify(const QDir& dir, const Expect& e)
{
    const QString path = dir.filePath(QString::fromLatin1(e.file));
    const QByteArray bytes = fileBytes(path);
    const QImage image = QImage::fromData(bytes);
    bool ok = !image.isNull() && image.width() == e.width && image.height() == e.height &&
              storedForm(bytes).startsWith(QString::fromLatin1(e.form));
    QString corner = QStringLiteral("unreadable");
    if (!image.isNull()) {
        const QRgb c = image.pixel(0, image.height() - 1);
        switch (e.corner) {
        case Corner::Transparent:
            ok = ok && qAlpha(c) == 0;
            corner = QStringLiteral("transparent (alpha %1)").arg(qAlpha(c));
            break;
        case Corner::Key:
            ok = ok && qAlpha(c) == 255 && (c & 0xffffff) == (e.key & 0xffffff);
            corner = rgbText(c);
            break;
        case Corner::Key555: {
            // Readers widen 5-bit channels differently (Qt: 15 -> 120, others: 15 -> 123).
            const uint32_t stored = le(bytes, int(le(bytes, 10, 4)), 2);
            ok = ok && stored == kSpinKey555 && qRed(c) >> 3 == 15 && qGreen(c) >> 3 == 15 &&
                 qBlue(c) >> 3 == 0;
            corner = QStringLiteral("%1 (stored 0x%2 = 5-bit %3,%4,%5)")
                         .arg(rgbText(c))
                         .arg(stored, 4, 16, QLatin1Char('0'))
                         .arg((stored >> 10) & 31u)
                         .arg((stored >> 5) & 31u)
                         .arg(stored & 31u);
            break;
        }
        }
    }
    std::printf("%-4s %-17s %3d x %-3d  %-46s bottom-left %s\n", ok ? "ok" : "BAD", e.file,
                image.width(), image.height(), qPrintable(storedForm(bytes)), qPrintable(corner));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const auto out = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

    try {
        // Application and tray icons.
        const QImage clock32 = renderPixelIcon(false);
        const QImage ringing32 = renderPixelIcon(true);
        writePng4(out("mainicon.png"), 32, 32, toIndices(clock32, kIconPalette), kIconPalette);
        writePng4(out("trayicon.png"), 32, 32, toIndices(ringing32, kIconPalette), kIconPalette);
        for (const int size : {48, 64, 128, 256}) {
            const QString name = QStringLiteral("mainicon-%1.png").arg(size);
            if (!renderSmooth(size, false).save(dir.filePath(name), "PNG")) {
                throw std::runtime_error("cannot write " + name.toStdString());
            }
        }
        if (!renderSmooth(64, true).save(out("trayicon-64.png"), "PNG")) {
            throw std::runtime_error("cannot write trayicon-64.png");
        }

        // The alarm button's strip: up, disabled, pressed (the same as up), down.
        const QImage up = onKey(clock32, false);
        QImage strip(128, 32, QImage::Format_RGB32);
        QPainter p(&strip);
        p.drawImage(0, 0, up);
        p.drawImage(32, 0, onKey(clock32, true));
        p.drawImage(64, 0, up);
        p.drawImage(96, 0, onKey(ringing32, false));
        p.end();
        writeBmp24(out("clockstrip.bmp"), strip);

        writeBmp4(out("loesch.bmp"), 24, 24, drawCross());
        writeBmp4(out("icon.bmp"), 24, 24, drawDoubleChevron());
        writeBmp16(out("spinup.bmp"), 9, 6, drawSpinArrow(true));
        writeBmp16(out("spindown.bmp"), 9, 6, drawSpinArrow(false));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    const QRgb olive = kStandardPalette[kStdOlive];
    const Expect expected[] = {
        {"mainicon.png", 32, 32, "PNG 4-bit palette", Corner::Transparent},
        {"mainicon-48.png", 48, 48, "PNG 8-bit RGBA", Corner::Transparent},
        {"mainicon-64.png", 64, 64, "PNG 8-bit RGBA", Corner::Transparent},
        {"mainicon-128.png", 128, 128, "PNG 8-bit RGBA", Corner::Transparent},
        {"mainicon-256.png", 256, 256, "PNG 8-bit RGBA", Corner::Transparent},
        {"trayicon.png", 32, 32, "PNG 4-bit palette", Corner::Transparent},
        {"trayicon-64.png", 64, 64, "PNG 8-bit RGBA", Corner::Transparent},
        {"clockstrip.bmp", 128, 32, "BMP 24 bpp BI_RGB bottom-up", Corner::Key, kStripKey},
        {"loesch.bmp", 24, 24, "BMP 4 bpp BI_RGB bottom-up, 16", Corner::Key, olive},
        {"icon.bmp", 24, 24, "BMP 4 bpp BI_RGB bottom-up, 16", Corner::Key, olive},
        {"spinup.bmp", 9, 6, "BMP 16 bpp BI_RGB bottom-up", Corner::Key555},
        {"spindown.bmp", 9, 6, "BMP 16 bpp BI_RGB bottom-up", Corner::Key555},
    };
    bool ok = true;
    for (const Expect& e : expected) {
        ok = verify(dir, e) && ok;
    }
    std::printf(ok ? "all pictures written to %s\n" : "CHECK FAILED in %s\n", argv[1]);
    return ok ? 0 : 1;
}
