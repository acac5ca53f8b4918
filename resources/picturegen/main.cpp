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

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>
#include <QVector>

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

QImage renderCell(const QByteArray& svg, const QString& path, const QString& cellName)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        fail(QStringLiteral("%1: cell '%2' is not a valid SVG picture").arg(path, cellName));
    const QSize logical = renderer.defaultSize();
    if (logical.isEmpty())
        fail(QStringLiteral("%1: the picture has no width or height").arg(path));

    QImage image(logical * kPixelRatio, QImage::Format_ARGB32_Premultiplied);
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
    const QImage strip = renderStrip(sourceFile.readAll(), sourcePath);

    if (!QDir().mkpath(QFileInfo(targetPath).absolutePath()))
        fail(QStringLiteral("cannot make the folder of %1").arg(targetPath));
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly) || !strip.save(&target, "PNG") || !target.commit())
        fail(QStringLiteral("cannot write %1").arg(targetPath));
    return 0;
}
