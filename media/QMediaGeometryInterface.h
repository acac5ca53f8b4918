#pragma once

// Conversions of positions and sizes between frame-relative fractions, pixels
// and zoom percentages, for placing things on a video frame.
class QMediaGeometryInterface
{
public:
    QMediaGeometryInterface() = default;

    // A centre offset from the frame centre to a relative left-top position.
    static void convertToSource(double x, double y, double w, double h, int frameWidth, int frameHeight,
                                double& outX, double& outY);
    // The inverse of convertToSource.
    static void convertToRelative(double x, double y, double w, double h, int frameWidth, int frameHeight,
                                  double& outX, double& outY);
    static void leftTopToCenter(double x, double y, double w, double h, double& outX, double& outY);
    static void centerToLeftTop(double x, double y, double w, double h, double& outX, double& outY);

    // A scale of 0 counts as 1.
    static void getResolutionSourcePos(double relativeX, double relativeY, int scale, int width, int height,
                                       int& outX, int& outY);
    static void getResolutionRelativePos(int x, int y, int scale, int width, int height, double& outX,
                                         double& outY);

    // The zoom percentage at which a picture of a x b fits c x d with the
    // factors e and f: the larger ratio wins, the width ratio a near tie.
    static double getMediaScale(double a, double b, double c, double d, double e, double f);
    static void changeMediaScale(double x, double y, double oldScale, double newScale, int width, int height,
                                 double& outX, double& outY);
};
