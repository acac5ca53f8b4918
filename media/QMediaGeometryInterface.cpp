/*
 * Static arithmetic for placing an item on a video frame: between a centre-based offset and a
 * left-top position, between frame fractions and pixels under an integer scale, and between zoom
 * percentages. The methods share no state, and the ones that take frame dimensions return zeros
 * when either dimension is zero.
 */
#include "QMediaGeometryInterface.h"

#include "QKvAnyUtiliy.h"

namespace {

bool frameIsEmpty(int width, int height)
{
    return width == 0 || height == 0;
}

} // namespace

void QMediaGeometryInterface::convertToSource(double x, double y, double w, double h, int frameWidth,
                                              int frameHeight, double& outX, double& outY)
{
    if (frameIsEmpty(frameWidth, frameHeight)) {
        outX = outY = 0;
        return;
    }
    // Only w and h shift the result, and the frame size only gates it: with x 0.5 and w 0.2, outX
    // is 0.5 - 0.1 + 0.5 = 0.9.
    outX = x - w / 2 + 0.5;
    outY = y - h / 2 + 0.5;
}

void QMediaGeometryInterface::convertToRelative(double x, double y, double w, double h, int frameWidth,
                                                int frameHeight, double& outX, double& outY)
{
    if (frameIsEmpty(frameWidth, frameHeight)) {
        outX = outY = 0;
        return;
    }
    outX = x + w / 2 - 0.5;
    outY = y + h / 2 - 0.5;
}

void QMediaGeometryInterface::leftTopToCenter(double x, double y, double w, double h, double& outX, double& outY)
{
    outX = x + w / 2;
    outY = y + h / 2;
}

void QMediaGeometryInterface::centerToLeftTop(double x, double y, double w, double h, double& outX, double& outY)
{
    outX = x - w / 2;
    outY = y - h / 2;
}

void QMediaGeometryInterface::getResolutionSourcePos(double relativeX, double relativeY, int scale, int width,
                                                     int height, int& outX, int& outY)
{
    if (frameIsEmpty(width, height)) {
        outX = outY = 0;
        return;
    }
    const double s = scale == 0 ? 1 : scale;
    // int() truncates toward zero: relativeX 0.25 on width 1280 at scale 2 gives 640.
    outX = int(width * relativeX * s);
    outY = int(height * relativeY * s);
}

void QMediaGeometryInterface::getResolutionRelativePos(int x, int y, int scale, int width, int height,
                                                       double& outX, double& outY)
{
    if (frameIsEmpty(width, height)) {
        outX = outY = 0;
        return;
    }
    const double s = scale == 0 ? 1 : scale;
    // The inverse of getResolutionSourcePos, apart from that truncation.
    outX = double(x) / width / s;
    outY = double(y) / height / s;
}

double QMediaGeometryInterface::getMediaScale(double a, double b, double c, double d, double e, double f)
{
    if (QKvAnyUtiliy::equalDouble(a, 0) || QKvAnyUtiliy::equalDouble(b, 0) || c == 0 || d == 0 || e == 0
        || f == 0)
        return 0;
    // Compares a*e/c with b*f/d without dividing, and the 1e-6 gives ties to the first branch.
    // With a=1920, b=1080, c=1280, d=720 and e=f=1 both products are 1382400, so the result is
    // 1920/1280*100 = 150.
    if (a * e * d + 1e-6 > b * f * c)
        return a * e / c * 100;
    return b * f / d * 100;
}

void QMediaGeometryInterface::changeMediaScale(double x, double y, double oldScale, double newScale, int width,
                                               int height, double& outX, double& outY)
{
    outX = x;
    outY = y;
    if (QKvAnyUtiliy::equalDouble(x, 0) || QKvAnyUtiliy::equalDouble(y, 0) || frameIsEmpty(width, height))
        return;
    const double from = oldScale == 0 ? 1.0 : oldScale;
    const double to = newScale == 0 ? 1.0 : newScale;
    // The width and height cancel, leaving x * to / from, so oldScale 100 and newScale 200 double
    // each coordinate. A zero x or y leaves both as given.
    outX = x * width * 100 / from * to / 100 / width;
    outY = y * height * 100 / from * to / 100 / height;
}
