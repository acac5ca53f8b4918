// Renders one SVG picture source into the PNG that the program loads.
//
// Pictures are stored at twice their displayed size, so the SVG's own size is
// the logical size and the PNG gets twice as many pixels. A source may list
// cells in a comment of the form
//
//   <!-- parlowe-cells
//   normal
//   hover    #2782e1=>#4a98ea
//   pressed  #2782e1=>#1f6cbf
//   disabled #2782e1=>#b4d3f3 fill-opacity="1"=>fill-opacity="0.5"
//   -->
//
// Each line is one cell, left to right; the words after its name replace text
// of the source (colours, opacities) before that cell is drawn. The cells are
// put side by side into one strip, the way state pictures are read.
//
// A target ending in ".gif" is an animation instead: each cell is one frame,
// drawn at the SVG's own size (a movie is shown pixel for pixel) over the
// source's own opaque background, shown for the milliseconds of an optional
// "<!-- parlowe-delay 80 -->" comment (100 without), looping for ever.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>
#include <QVector>

#include <algorithm>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPixelRatio = 2;

struct Replacement
{
    QByteArray from;
    QByteArray to;
};

struct Cell
{
    QString name;
    QVector<Replacement> replacements;
};

void fail(const QString& message)
{
    std::fprintf(stderr, "parlowe_picturegen: %s\n", qPrintable(message));
    std::exit(1);
}

// The cells a source asks for; a source without the comment is one plain cell.
const QRegularExpression& cellBlock()
{
    static const QRegularExpression block(QStringLiteral("<!--\\s*parlowe-cells\\s*\\n(.*?)-->"),
                                          QRegularExpression::DotMatchesEverythingOption);
    return block;
}

QVector<Cell> parseCells(const QByteArray& source, const QString& path)
{
    const QRegularExpressionMatch match = cellBlock().match(QString::fromUtf8(source));
    if (!match.hasMatch())
        return {Cell{QStringLiteral("normal"), {}}};

    QVector<Cell> cells;
    const QStringList lines = match.captured(1).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        Cell cell{words.first(), {}};
        for (int i = 1; i < words.size(); ++i) {
            const int arrow = words[i].indexOf(QStringLiteral("=>"));
            if (arrow <= 0)
                fail(QStringLiteral("%1: cell '%2': '%3' is not old=>new").arg(path, cell.name, words[i]));
            cell.replacements.append({words[i].left(arrow).toUtf8(), words[i].mid(arrow + 2).toUtf8()});
        }
        cells.append(cell);
    }
    if (cells.isEmpty())
        fail(QStringLiteral("%1: the cell list is empty").arg(path));
    return cells;
}

QByteArray applyReplacements(QByteArray svg, const Cell& cell, const QString& path)
{
    for (const Replacement& r : cell.replacements) {
        if (!svg.contains(r.from))
            fail(QStringLiteral("%1: cell '%2' replaces '%3', which the source does not contain")
                     .arg(path, cell.name, QString::fromUtf8(r.from)));
        svg.replace(r.from, r.to);
    }
    return svg;
}

QImage renderCell(const QByteArray& svg, const QString& path, const QString& cellName, int pixelRatio = kPixelRatio)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        fail(QStringLiteral("%1: cell '%2' is not a valid SVG picture").arg(path, cellName));
    const QSize logical = renderer.defaultSize();
    if (logical.isEmpty())
        fail(QStringLiteral("%1: the picture has no width or height").arg(path));

    QImage image(logical * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.end();
    return image;
}

QImage renderStrip(const QByteArray& source, const QString& path)
{
    const QVector<Cell> cells = parseCells(source, path);
    // The list itself is no part of the picture, and must not match its own replacements.
    const QByteArray picture = QString::fromUtf8(source).remove(cellBlock()).toUtf8();
    QVector<QImage> rendered;
    for (const Cell& cell : cells)
        rendered.append(renderCell(applyReplacements(picture, cell, path), path, cell.name));

    const QSize cellSize = rendered.first().size();
    QImage strip(cellSize.width() * rendered.size(), cellSize.height(), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int i = 0; i < rendered.size(); ++i)
        painter.drawImage(QPoint(i * cellSize.width(), 0), rendered[i]);
    painter.end();
    return strip.convertToFormat(QImage::Format_ARGB32);
}

// The frames of an animation, one per cell, at the source's own size.
QVector<QImage> renderFrames(const QByteArray& source, const QString& path)
{
    const QVector<Cell> cells = parseCells(source, path);
    const QByteArray picture = QString::fromUtf8(source).remove(cellBlock()).toUtf8();
    QVector<QImage> frames;
    for (const Cell& cell : cells)
        frames.append(renderCell(applyReplacements(picture, cell, path), path, cell.name, 1).convertToFormat(QImage::Format_RGB32));
    return frames;
}

int frameDelayMillis(const QByteArray& source)
{
    static const QRegularExpression delay(QStringLiteral("<!--\\s*parlowe-delay\\s+(\\d+)\\s*-->"));
    const QRegularExpressionMatch match = delay.match(QString::fromUtf8(source));
    return match.hasMatch() ? match.captured(1).toInt() : 100;
}

// The 256 colours used most across the frames; flat pictures have few colours
// beside the blends of their edges, which take the nearest of them.
QVector<QRgb> popularPalette(const QVector<QImage>& frames)
{
    QHash<QRgb, int> counts;
    for (const QImage& frame : frames) {
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                ++counts[line[x] | 0xff000000u];
        }
    }
    QVector<QPair<int, QRgb>> byCount;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.append({it.value(), it.key()});
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QVector<QRgb> palette;
    for (int i = 0; i < byCount.size() && palette.size() < 256; ++i)
        palette.append(byCount[i].second);
    while (palette.size() < 256)
        palette.append(qRgb(0, 0, 0));
    return palette;
}

QByteArray indexFrame(const QImage& frame, const QVector<QRgb>& palette, QHash<QRgb, quint8>& nearest)
{
    QByteArray indexes;
    indexes.reserve(frame.width() * frame.height());
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb colour = line[x] | 0xff000000u;
            auto found = nearest.constFind(colour);
            if (found == nearest.constEnd()) {
                int best = 0;
                int bestDistance = INT_MAX;
                for (int i = 0; i < palette.size(); ++i) {
                    const int dr = qRed(colour) - qRed(palette[i]);
                    const int dg = qGreen(colour) - qGreen(palette[i]);
                    const int db = qBlue(colour) - qBlue(palette[i]);
                    const int distance = dr * dr + dg * dg + db * db;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
                found = nearest.insert(colour, quint8(best));
            }
            indexes.append(char(found.value()));
        }
    }
    return indexes;
}

// Variable-length LZW codes of 8-bit indexes, packed from the lowest bit, as GIF reads them.
class GifLzwWriter
{
public:
    QByteArray encode(const QByteArray& indexes)
    {
        reset();
        write(kClear);
        int prefix = -1;
        for (const char c : indexes) {
            const int byte = quint8(c);
            if (prefix < 0) {
                prefix = byte;
                continue;
            }
            const int key = (prefix << 8) | byte;
            const auto known = m_table.constFind(key);
            if (known != m_table.constEnd()) {
                prefix = known.value();
                continue;
            }
            write(prefix);
            if (m_next < 4095) {
                m_table.insert(key, m_next++);
                if (m_next > (1 << m_width) && m_width < 12)
                    ++m_width;
            } else {
                write(kClear);
                reset();
            }
            prefix = byte;
        }
        if (prefix >= 0)
            write(prefix);
        write(kEnd);
        if (m_bitCount > 0)
            m_bytes.append(char(m_bits & 0xff));
        return m_bytes;
    }

private:
    static constexpr int kClear = 256;
    static constexpr int kEnd = 257;

    void reset()
    {
        m_table.clear();
        m_next = kEnd + 1;
        m_width = 9;
    }

    void write(int code)
    {
        m_bits |= quint32(code) << m_bitCount;
        m_bitCount += m_width;
        while (m_bitCount >= 8) {
            m_bytes.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }

    QHash<int, int> m_table;
    int m_next = 0;
    int m_width = 9;
    quint32 m_bits = 0;
    int m_bitCount = 0;
    QByteArray m_bytes;
};

void appendWord(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

QByteArray encodeGif(const QVector<QImage>& frames, int delayMillis)
{
    const QSize size = frames.first().size();
    const QVector<QRgb> palette = popularPalette(frames);
    QByteArray out("GIF89a");
    appendWord(out, size.width());
    appendWord(out, size.height());
    out.append(char(0xf7)); // a global table of 256 colours
    out.append(char(0));
    out.append(char(0));
    for (const QRgb colour : palette) {
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    appendWord(out, 0); // loop for ever
    out.append(char(0));

    QHash<QRgb, quint8> nearest;
    for (const QImage& frame : frames) {
        out.append("\x21\xf9\x04\x04", 4); // each frame stays until the next one
        appendWord(out, qMax(1, delayMillis / 10));
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2c));
        appendWord(out, 0);
        appendWord(out, 0);
        appendWord(out, size.width());
        appendWord(out, size.height());
        out.append(char(0));
        out.append(char(8));
        const QByteArray codes = GifLzwWriter().encode(indexFrame(frame, palette, nearest));
        for (int i = 0; i < codes.size(); i += 255) {
            const QByteArray block = codes.mid(i, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3b));
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    // Rendering needs fonts but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: parlowe_picturegen <source.svg> <picture.png>\n");
        return 2;
    }
    const QString sourcePath = args[1];
    const QString targetPath = args[2];

    QFile sourceFile(sourcePath);
    if (!sourceFile.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(sourcePath));
    const QByteArray source = sourceFile.readAll();

    if (!QDir().mkpath(QFileInfo(targetPath).absolutePath()))
        fail(QStringLiteral("cannot make the folder of %1").arg(targetPath));
    QSaveFile target(targetPath);
    bool written = target.open(QIODevice::WriteOnly);
    if (targetPath.endsWith(QLatin1String(".gif"))) {
        const QByteArray gif = encodeGif(renderFrames(source, sourcePath), frameDelayMillis(source));
        written = written && target.write(gif) == gif.size();
    } else {
        written = written && renderStrip(source, sourcePath).save(&target, "PNG");
    }
    if (!written || !target.commit())
        fail(QStringLiteral("cannot write %1").arg(targetPath));
    return 0;
}
