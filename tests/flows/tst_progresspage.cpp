/*
 * Checks the progress page's percent label, bar value and reset, and measures the painted layout:
 * where the bar sits after a relayout, and where the pale panel drawn around it ends, with and
 * without extra progress lines. A subclass brings the bar and label accessors into reach, and
 * panelBottom finds the panel's last row in a grab of the shown page.
 */
#include "QBaseProgressWgt.h"
#include "QTKBaseProgress.h"

#include <QLabel>
#include <QTest>

namespace {

// Public using-declarations expose percentLabel and progressBar to the tests, and the base
// constructors are inherited unchanged.
class ProgressPage : public QBaseProgressWgt
{
public:
    using QBaseProgressWgt::percentLabel;
    using QBaseProgressWgt::progressBar;
    using QBaseProgressWgt::QBaseProgressWgt;
};

// Panel background colour; panelBottom counts a row as panel only on an exact match.
const QColor kPanel(248, 248, 248);

// The bottom row of the painted panel, found by walking down its left column.
int panelBottom(ProgressPage& page)
{
    // The grab is in device pixels, so each logical coordinate is scaled by the ratio before a
    // pixel is read.
    const QImage image = page.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const int x = 945;
    // The walk starts on the first row under the bar and steps down while the next row still has
    // the panel colour, never past the widget's last row. If the row under the bar is already
    // off-panel, the bar's bottom plus one is returned. Column 945 lies right of the bar's 934
    // edge.
    int y = page.progressBar()->geometry().bottom() + 1;
    while (y + 1 < page.height() && image.pixelColor(int(x * ratio), int((y + 1) * ratio)) == kPanel)
        ++y;
    return y;
}

} // namespace

class tst_ProgressPage : public QObject
{
    Q_OBJECT

private slots:
    void percentageTruncates_data();
    void percentageTruncates();
    void resetViewReturnsToZero();
    void barAndPanelGeometry();
    void panelGrowsWithProgressLines();
};

void tst_ProgressPage::percentageTruncates_data()
{
    QTest::addColumn<float>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0.0f << "0%";
    // The label cuts instead of rounding, so 0.99 shows 0% and 99.9 shows 99%, while the bar keeps
    // the exact value.
    QTest::newRow("almost one") << 0.99f << "0%";
    QTest::newRow("99.9") << 99.9f << "99%";
    QTest::newRow("done") << 100.0f << "100%";
}

void tst_ProgressPage::percentageTruncates()
{
    QFETCH(float, progress);
    QFETCH(QString, text);
    ProgressPage page;
    page.setProgress(progress);
    QCOMPARE(page.percentLabel()->text(), text);
    QCOMPARE(page.progressBar()->value(), double(progress));
}

void tst_ProgressPage::resetViewReturnsToZero()
{
    ProgressPage page;
    // A fresh page already reads 0% before any value is set.
    QCOMPARE(page.percentLabel()->text(), QStringLiteral("0%"));
    page.setProgress(42.5f);
    page.resetView();
    QCOMPARE(page.progress(), 0.0f);
    QCOMPARE(page.percentLabel()->text(), QStringLiteral("0%"));
    QCOMPARE(page.progressBar()->value(), 0.0);
}

void tst_ProgressPage::barAndPanelGeometry()
{
    ProgressPage page;
    page.resize(1000, 640);
    page.setProgressTitle("Transferring...");
    page.setProgress(30);
    // After this relayout the bar is expected on rows 216 to 225 (138+20+58 and 138+20+67), ending
    // at column 934, where the percent label also ends.
    page.resetControlLocation();
    // No title: the block starts at 138; offset top 20.
    QCOMPARE(page.progressBar()->geometry(), QRect(QPoint(444, 138 + 20 + 58), QPoint(934, 138 + 20 + 67)));
    QCOMPARE(page.percentLabel()->geometry().right(), 934);
    page.show();
    // Expected panel bottom: bar top 216 less 58 gives 158, plus 93 rows of panel, less one for
    // the inclusive last row, gives 250.
    QCOMPARE(panelBottom(page), page.progressBar()->geometry().top() - 58 + 93 - 1);
}

void tst_ProgressPage::panelGrowsWithProgressLines()
{
    ProgressPage page;
    page.resize(1000, 640);
    page.show();
    // With two lines the panel must reach 24 rows below the second line's label.
    page.setProgressIssues({"1. Backing up the source phone", "2. Restoring onto the new phone"});
    page.resetControlLocation();
    QList<QLabel*> lines;
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->text().startsWith("2."))
            lines << label;
    // Exactly one label may carry the second line, so the geometry read below belongs to that
    // label and no other.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(panelBottom(page), lines.first()->geometry().bottom() + 24 - 1);

    // Clearing the lines must shrink the panel back to the same bottom as in the title-less
    // layout.
    page.setProgressIssues({});
    page.resetControlLocation();
    QCOMPARE(panelBottom(page), page.progressBar()->geometry().top() - 58 + 93 - 1);
}

QTEST_MAIN(tst_ProgressPage)
#include "tst_progresspage.moc"
