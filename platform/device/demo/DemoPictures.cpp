/*
 * Paints every picture the demo needs with QPainter and turns images into JPEG, PNG or PDF bytes.
 * Photos share one 1280×960 canvas: each scene function first covers the whole frame with gradient
 * bands, then layers shapes back to front using the helpers sky, sun and ridge. Nothing is random:
 * positions come from sine curves and modular arithmetic on loop indexes, so a scene always yields
 * the same pixels. Stickers, avatars and video frames use their own sizes, and paintVideoFrame
 * derives all motion from the frame number alone.
 */
#include "DemoPictures.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QtMath>

namespace {

// Size of every photo; the scene helpers draw in these pixel coordinates.
constexpr int kPhotoWidth = 1280;
constexpr int kPhotoHeight = 960;

// Fills r with a vertical gradient; it is also used for water, ground and backdrops, not only
// skies.
void sky(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillRect(r, gradient);
}

// The glow is a disc three radii wide, fading from the colour through alpha 90 at 30% to
// transparent, under a solid disc. It leaves the pen off and the brush set for the caller.
void sun(QPainter& p, const QPointF& centre, qreal radius, const QColor& colour)
{
    QRadialGradient glow(centre, radius * 3);
    glow.setColorAt(0, colour);
    glow.setColorAt(0.3, QColor(colour.red(), colour.green(), colour.blue(), 90));
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, radius * 3, radius * 3);
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

// Builds a closed silhouette from the bottom-left corner, along a curve sampled every 8 px, to the
// bottom-right, so it hides everything below it. The height factor spans 0.1 to 1.0: baseY 560
// with height 360 puts the crest between y 200 and y 524. peaks sets how many half waves cross the
// width, and phase shifts them.
void ridge(QPainter& p, int baseY, int height, int peaks, const QColor& colour, int phase)
{
    QPainterPath path(QPointF(0, kPhotoHeight));
    for (int x = 0; x <= kPhotoWidth; x += 8) {
        const qreal t = qreal(x) / kPhotoWidth * peaks * M_PI + phase;
        path.lineTo(x, baseY - height * (0.55 + 0.3 * qSin(t) + 0.15 * qSin(t * 2.7 + 1)));
    }
    path.lineTo(kPhotoWidth, kPhotoHeight);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

void mountains(QPainter& p)
{
    // Ridges go from far to near, each lower and darker, so each nearer one covers the foot of the
    // one behind it.
    sky(p, QRect(0, 0, kPhotoWidth, kPhotoHeight), QColor(92, 150, 214), QColor(205, 228, 245));
    sun(p, QPointF(980, 190), 55, QColor(255, 246, 214));
    ridge(p, 560, 360, 3, QColor(122, 138, 170), 0);
    ridge(p, 690, 300, 4, QColor(78, 110, 96), 2);
    ridge(p, 860, 220, 5, QColor(48, 82, 60), 4);
}

void sunset(QPainter& p)
{
    sky(p, QRect(0, 0, kPhotoWidth, 620), QColor(64, 48, 112), QColor(246, 142, 86));
    sun(p, QPointF(640, 600), 80, QColor(255, 214, 120));
    // The sea is painted after the sun centred at y 600, which hides the sun's lower part so it
    // sits on the horizon.
    sky(p, QRect(0, 600, kPhotoWidth, 360), QColor(214, 112, 84), QColor(40, 46, 90));
    p.setPen(QPen(QColor(255, 220, 150, 160), 4));
    // The reflection is 12 strokes, each 16 px wider and 26 px lower, from 560–720 at y 640 down
    // to 472–808 at y 926.
    for (int i = 0; i < 12; ++i)
        p.drawLine(560 - i * 8, 640 + i * 26, 720 + i * 8, 640 + i * 26);
}

void lake(QPainter& p)
{
    sky(p, QRect(0, 0, kPhotoWidth, 520), QColor(120, 180, 230), QColor(230, 240, 250));
    ridge(p, 540, 200, 2, QColor(70, 120, 80), 1);
    sky(p, QRect(0, 520, kPhotoWidth, 440), QColor(70, 130, 170), QColor(30, 70, 110));
    p.setBrush(QColor(240, 240, 230));
    p.setPen(Qt::NoPen);
    QPainterPath boat;
    boat.moveTo(520, 700);
    boat.lineTo(760, 700);
    boat.lineTo(720, 740);
    boat.lineTo(560, 740);
    boat.closeSubpath();
    p.drawPath(boat);
    p.setBrush(QColor(250, 250, 250));
    // The sail rises from the hull deck at y 690 to a peak at y 470.
    p.drawPolygon(QPolygonF({QPointF(640, 470), QPointF(640, 690), QPointF(740, 690)}));
}

void city(QPainter& p)
{
    sky(p, QRect(0, 0, kPhotoWidth, kPhotoHeight), QColor(16, 20, 52), QColor(70, 52, 110));
    int x = 0;
    int i = 0;
    while (x < kPhotoWidth) {
        // Widths run from 70 to 159 and heights from 240 to 619, set by the index: building 0 is
        // 70×240 and building 1 is 107×311. Each is drawn 6 px narrower than its step to leave a
        // gap.
        const int w = 70 + (i * 37) % 90;
        const int h = 240 + (i * 71) % 380;
        p.fillRect(x, kPhotoHeight - h, w - 6, h, QColor(28, 30, 46));
        for (int wy = kPhotoHeight - h + 16; wy < kPhotoHeight - 20; wy += 28) {
            for (int wx = x + 10; wx < x + w - 20; wx += 20) {
                // About three windows in five are lit, chosen from the window position and the
                // building index.
                if ((wx * 7 + wy * 13 + i) % 5 < 3)
                    p.fillRect(wx, wy, 9, 14, QColor(255, 214, 120));
            }
        }
        x += w;
        ++i;
    }
    // A pale disc drawn last serves as the moon.
    sun(p, QPointF(1080, 140), 40, QColor(240, 240, 255));
}

void cake(QPainter& p)
{
    sky(p, QRect(0, 0, kPhotoWidth, kPhotoHeight), QColor(250, 232, 220), QColor(236, 200, 180));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(640, 760), 420, 110);
    p.setBrush(QColor(120, 70, 50));
    p.drawRect(360, 450, 560, 290);
    p.setBrush(QColor(250, 236, 240));
    p.drawRect(360, 430, 560, 60);
    p.drawEllipse(QPointF(640, 430), 280, 60);
    for (int i = 0; i < 7; ++i) {
        p.setBrush(QColor(200, 30, 60));
        // Seven cherries 70 px apart, from x 430 to x 850, along the icing.
        p.drawEllipse(QPointF(430 + i * 70, 410), 26, 26);
    }
    p.setBrush(QColor(250, 220, 110));
    p.drawRect(630, 250, 20, 130);
    sun(p, QPointF(640, 230), 14, QColor(255, 190, 60));
}

void bread(QPainter& p)
{
    sky(p, QRect(0, 0, kPhotoWidth, kPhotoHeight), QColor(120, 84, 60), QColor(70, 46, 32));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        // Three loaves 310 px apart, with the middle one 80 px lower.
        const QPointF c(330 + i * 310, 520 + (i % 2) * 80);
        QRadialGradient crust(c, 230);
        crust.setColorAt(0, QColor(226, 170, 100));
        crust.setColorAt(1, QColor(150, 90, 40));
        p.setBrush(crust);
        p.drawEllipse(c, 200, 120);
        // The pen is set for the three diagonal scores and turned off again, so the next loaf's
        // body has no outline.
        p.setPen(QPen(QColor(250, 220, 170), 8, Qt::SolidLine, Qt::RoundCap));
        for (int cut = -1; cut <= 1; ++cut)
            p.drawLine(c + QPointF(cut * 60 - 30, -60), c + QPointF(cut * 60 + 30, 60));
        p.setPen(Qt::NoPen);
    }
}

void flowers(QPainter& p)
{
    sky(p, QRect(0, 0, kPhotoWidth, kPhotoHeight), QColor(150, 200, 120), QColor(60, 120, 60));
    const QColor colours[] = {QColor(240, 80, 110), QColor(250, 200, 60), QColor(160, 90, 220), QColor(250, 250, 250)};
    for (int i = 0; i < 40; ++i) {
        // x falls in 60–1239 and y in 120–899; the multipliers 233 and 157 scatter the 40 flowers
        // across the field without a random generator.
        const QPointF c(60 + (i * 233) % 1180, 120 + (i * 157) % 780);
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i % 4]);
        for (int petal = 0; petal < 6; ++petal) {
            // Six petals 60° apart, each 26 px from the centre.
            const qreal a = petal * M_PI / 3;
            p.drawEllipse(c + QPointF(qCos(a) * 26, qSin(a) * 26), 20, 20);
        }
        p.setBrush(QColor(250, 180, 40));
        p.drawEllipse(c, 14, 14);
    }
}

// Cherry trees in bloom in front of a pagoda.
void blossom(QPainter& p)
{
    sky(p, QRect(0, 0, kPhotoWidth, kPhotoHeight), QColor(170, 205, 240), QColor(245, 235, 240));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 50, 60));
    // Five tiers, each 45 px narrower on each side and 110 px higher. Tier 0 is 600 wide at y 760
    // and tier 4 is 240 wide at y 320. Each roof trapezoid gets a red wall beneath it.
    for (int level = 0; level < 5; ++level) {
        const qreal width = 300 - level * 45;
        const qreal y = 760 - level * 110;
        p.drawPolygon(QPolygonF({QPointF(640 - width, y), QPointF(640 + width, y), QPointF(640 + width * 0.6, y - 40),
                                 QPointF(640 - width * 0.6, y - 40)}));
        p.fillRect(QRectF(640 - width * 0.45, y, width * 0.9, 70), QColor(150, 60, 50));
    }
    // Grass is painted after the pagoda and covers everything below y 830.
    p.fillRect(0, 830, kPhotoWidth, 130, QColor(120, 150, 90));
    const QColor pinks[] = {QColor(248, 190, 210), QColor(240, 160, 190), QColor(252, 220, 230)};
    p.setPen(QPen(QColor(90, 60, 50), 14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(0, 180, 420, 320);
    p.drawLine(kPhotoWidth, 120, 860, 300);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 90; ++i) {
        // Even blossoms go on the left branch and odd ones on the right. along picks a point on
        // the branch line, and the offsets scatter it by up to ±60 by ±55.
        const bool left = i % 2 == 0;
        const qreal along = (i * 37) % 100 / 100.0;
        const QPointF stem = left ? QPointF(along * 420, 180 + along * 140)
                                  : QPointF(kPhotoWidth - along * 420, 120 + along * 180);
        p.setBrush(pinks[i % 3]);
        p.drawEllipse(stem + QPointF((i * 53) % 120 - 60, (i * 29) % 110 - 55), 30, 26);
    }
}

// Boats moored along a quay in the late sun.
void harbour(QPainter& p)
{
    sky(p, QRect(0, 0, kPhotoWidth, 560), QColor(110, 170, 220), QColor(250, 225, 180));
    sun(p, QPointF(250, 170), 45, QColor(255, 240, 200));
    sky(p, QRect(0, 560, kPhotoWidth, 400), QColor(40, 120, 150), QColor(20, 60, 90));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        // Six houses 200 px apart; i % 3 raises the roofline in 40 px steps, while i % 2 puts
        // boats on two rows 60 px apart and alternates the hull colour.
        const qreal x = 90 + i * 200;
        p.setBrush(QColor(235 - i * 12, 240, 245));
        p.drawRect(QRectF(x - 40, 330 - (i % 3) * 40, 140, 230 + (i % 3) * 40));
        p.setBrush(QColor(200, 90, 60));
        p.drawPolygon(QPolygonF({QPointF(x - 50, 330 - (i % 3) * 40), QPointF(x + 110, 330 - (i % 3) * 40),
                                 QPointF(x + 30, 280 - (i % 3) * 40)}));
        const QColor hull = i % 2 ? QColor(250, 250, 245) : QColor(40, 90, 160);
        p.setBrush(hull);
        QPainterPath boat;
        boat.moveTo(x - 60, 640 + (i % 2) * 60);
        boat.lineTo(x + 120, 640 + (i % 2) * 60);
        boat.lineTo(x + 90, 690 + (i % 2) * 60);
        boat.lineTo(x - 30, 690 + (i % 2) * 60);
        boat.closeSubpath();
        p.drawPath(boat);
        p.setPen(QPen(QColor(60, 50, 40), 4));
        p.drawLine(QPointF(x + 30, 640 + (i % 2) * 60), QPointF(x + 30, 470 + (i % 2) * 60));
        p.setPen(Qt::NoPen);
    }
}

QByteArray encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Quality -1 lets Qt choose its default. The result of save is not checked, so a failed encode
    // returns an empty array.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// The face of a sticker character: eyes and mouth for the mood.
void stickerFace(QPainter& p, DemoPictures::Sticker sticker)
{
    p.setPen(QPen(QColor(60, 40, 30), 10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. The
    // sleepy mouth is the upper half of its ellipse; the other mouths sweep 200°–340°, a lower arc
    // that reads as a smile.
    if (sticker == DemoPictures::Sticker::Sleepy) {
        p.drawLine(180, 230, 230, 230);
        p.drawLine(282, 230, 332, 230);
        p.drawArc(QRectF(226, 280, 60, 40), 0, 180 * 16);
    } else {
        p.setBrush(QColor(60, 40, 30));
        p.drawEllipse(QPointF(205, 225), 12, 16);
        p.drawEllipse(QPointF(307, 225), 12, 16);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(196, 250, 120, 80), 200 * 16, 140 * 16);
    }
    p.setPen(Qt::NoPen);
    // Translucent pink cheeks, shared by every mood.
    p.setBrush(QColor(250, 140, 140, 150));
    p.drawEllipse(QPointF(165, 280), 26, 16);
    p.drawEllipse(QPointF(347, 280), 26, 16);
}

void heart(QPainter& p, const QPointF& centre, qreal size)
{
    QPainterPath path;
    // Two cubic curves run from the tip up around each lobe to the centre notch and back. The tip
    // is size × 0.9 below the centre, so size 60 puts it 54 px down.
    path.moveTo(centre + QPointF(0, size * 0.9));
    path.cubicTo(centre + QPointF(-size * 1.6, -size * 0.2), centre + QPointF(-size * 0.6, -size * 1.4), centre);
    path.cubicTo(centre + QPointF(size * 0.6, -size * 1.4), centre + QPointF(size * 1.6, -size * 0.2),
                 centre + QPointF(0, size * 0.9));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 50, 80));
    p.drawPath(path);
}

} // namespace

QImage DemoPictures::photo(Scene scene, const QString& caption)
{
    // An opaque format with no fill is enough, because every scene first covers the full canvas.
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (scene) {
    case Scene::Mountains: mountains(p); break;
    case Scene::Sunset: sunset(p); break;
    case Scene::Lake: lake(p); break;
    case Scene::City: city(p); break;
    case Scene::Cake: cake(p); break;
    case Scene::Bread: bread(p); break;
    case Scene::Flowers: flowers(p); break;
    case Scene::Blossom: blossom(p); break;
    case Scene::Harbour: harbour(p); break;
    }
    if (!caption.isEmpty()) {
        QFont font = p.font();
        font.setPixelSize(34);
        p.setFont(font);
        p.setPen(QColor(255, 255, 255, 220));
        // The caption sits right-aligned in a 50 px band 20 px above the bottom edge, with 30 px
        // side margins.
        p.drawText(QRect(30, kPhotoHeight - 70, kPhotoWidth - 60, 50), Qt::AlignRight | Qt::AlignVCenter, caption);
    }
    return image;
}

QImage DemoPictures::thumbnail(const QImage& image)
{
    // Fits the image within 200×200 and keeps its shape: a 1280×960 photo becomes 200×150.
    return image.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage DemoPictures::sticker(Sticker sticker)
{
    // The transparent background means only the round body and the extras show.
    QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 18));
    p.setBrush(QColor(255, 214, 90));
    p.drawEllipse(QPointF(256, 260), 190, 175);
    stickerFace(p, sticker);
    // The bold 64 px font is used only by the Thanks and Sleepy cases.
    QFont font = p.font();
    font.setPixelSize(64);
    font.setBold(true);
    p.setFont(font);
    switch (sticker) {
    case Sticker::Wave:
        p.setPen(QPen(Qt::white, 14));
        p.setBrush(QColor(255, 214, 90));
        p.drawEllipse(QPointF(430, 120), 55, 55);
        break;
    case Sticker::Love:
        heart(p, QPointF(400, 110), 60);
        heart(p, QPointF(120, 140), 36);
        break;
    case Sticker::Thanks:
        p.setPen(QColor(220, 70, 90));
        p.drawText(QRect(0, 420, 512, 90), Qt::AlignCenter, QStringLiteral("THANKS!"));
        break;
    case Sticker::Sleepy:
        p.setPen(QColor(90, 110, 200));
        p.drawText(QRect(340, 30, 160, 120), Qt::AlignCenter, QStringLiteral("z z"));
        break;
    }
    return image;
}

QImage DemoPictures::avatar(const QString& name, const QColor& colour)
{
    QImage image(320, 320, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QString initials;
    // Initials come from the first two space-separated words: "deep blue sea" gives "DB".
    // SkipEmptyParts keeps at(0) valid, and an empty name draws nothing.
    for (const QString& part : name.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 2))
        initials += part.at(0).toUpper();
    QFont font = p.font();
    font.setPixelSize(130);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, initials);
    return image;
}

void DemoPictures::paintVideoFrame(QImage& frame, int number)
{
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = frame.width();
    const int h = frame.height();
    // The frame is reused between calls, so the full-frame gradient goes first and nothing of the
    // previous frame remains.
    QLinearGradient evening(0, 0, 0, h);
    evening.setColorAt(0, QColor(60, 60, 130));
    evening.setColorAt(0.7, QColor(250, 150, 90));
    evening.setColorAt(1, QColor(90, 70, 60));
    p.fillRect(frame.rect(), evening);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 140));
    // The sun sinks 0.4 px a frame, which is 10 px after 25 frames.
    p.drawEllipse(QPointF(w * 0.75, h * 0.55 + number * 0.4), h * 0.09, h * 0.09);
    p.fillRect(QRectF(0, h * 0.78, w, h * 0.22), QColor(50, 50, 56));
    p.setPen(QPen(QColor(240, 240, 240), 4, Qt::DashLine));
    // The line's start shifts left 6 px a frame and wraps every 40 px: frame 7 gives 42 % 40 = 2,
    // so the line starts at x −2.
    p.drawLine(QPointF(-(number * 6 % 40), h * 0.89), QPointF(w, h * 0.89));
    const qreal radius = h * 0.16;
    // The wheel enters from off the left edge and rolls 5 px a frame, wrapping after w + 2·radius.
    // On a 640×360 frame the radius is 57.6, so the motion repeats every 151 frames.
    const QPointF centre(-radius + std::fmod(number * 5.0, w + 2 * radius), h * 0.78 - radius);
    p.setPen(QPen(QColor(30, 30, 30), 7));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    for (int spoke = 0; spoke < 8; ++spoke) {
        // The spokes turn 0.25 rad per frame.
        const qreal a = spoke * M_PI / 4 + number * 0.25;
        p.drawLine(centre, centre + QPointF(qCos(a) * radius, qSin(a) * radius));
    }
}

QByteArray DemoPictures::jpeg(const QImage& image, int quality)
{
    return encoded(image, "JPEG", quality);
}

QByteArray DemoPictures::png(const QImage& image)
{
    return encoded(image, "PNG", -1);
}

bool DemoPictures::writePdf(const QString& path, const QString& title, const QStringList& lines)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("Corvane Parlowe demo"));
    QPainter p;
    if (!p.begin(&pdf))
        return false;
    // Layout is in device dots; resolution() gives dots per inch. Margins are one inch, the title
    // box is half an inch tall, and body lines are a third of an inch apart, starting two inches
    // down.
    const int dpi = pdf.resolution();
    QFont heading = p.font();
    heading.setPointSize(20);
    heading.setBold(true);
    p.setFont(heading);
    p.drawText(QRect(dpi, dpi, pdf.width() - 2 * dpi, dpi / 2), Qt::AlignLeft, title);
    QFont body = p.font();
    body.setPointSize(11);
    body.setBold(false);
    p.setFont(body);
    int y = dpi * 2;
    // Every line goes on the first page; nothing starts a new page.
    for (const QString& line : lines) {
        p.drawText(QRect(dpi, y, pdf.width() - 2 * dpi, dpi / 3), Qt::AlignLeft, line);
        y += dpi / 3;
    }
    // end() reports whether the PDF was finished and written.
    return p.end();
}
