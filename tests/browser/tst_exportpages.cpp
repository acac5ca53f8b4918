// The export start page, progress and result pages over backups made by the
// backup writer: the category boxes and their font, the labels, the export
// path field, the export folders, the outcomes of an export, a stop and a
// retry, and the reveal on success.

#include "AppChoice.h"
#include "BackupDamage.h"
#include "ChatBackupFixture.h"
#include "EventWait.h"
#include "ExportTree.h"
#include "PageTexts.h"
#include "ShowWatcher.h"
#include "PreviewTrees.h"
#include "QAppDamageText.h"
#include "QAppNaming.h"
#include "QDesktopRecorder.h"
#include "QExportFailWgt.h"
#include "QExportInitWgt.h"
#include "QExportProgressWgt.h"
#include "QExportSuccessWgt.h"
#include "QFileUtil.h"
#include "QIconCheckBox.h"
#include "QLanguageList.h"
#include "QProjectSetting.h"
#include "QRecoveryCategory.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"
#include "QTKFontSubstitution.h"
#include "QTKLineEdit.h"
#include "QTKProjectSetting.h"
#include "QTestInterfaceLanguage.h"
#include "SmallDisk.h"

#include <QDateTime>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

// What the start page asked the flow to show.
struct PageOutcome
{
    // Each spy records only emissions after this object is built, so every test makes a fresh
    // PageOutcome just before a click or OnBtnRetry. Counts from an earlier run then never add to
    // the current one.
    explicit PageOutcome(QExportInitWgt& page)
        : progress(&page, &QExportInitWgt::emitShowProgress)
        , success(&page, &QExportInitWgt::emitShowSuccess)
        , fail(&page, &QExportInitWgt::emitShowFail)
        , back(&page, &QBaseTransferWgt::emitBackToStart)
    {
    }
    // Counts success, fail and back but not progress. Progress is emitted when a run starts, so it
    // must not count as an end.
    int ends() const { return success.count() + fail.count() + back.count(); }
    // Checks at once first, so an end already recorded during the click returns true without
    // waiting. Otherwise it waits through EVENTUALLY until one of the three signals arrives.
    bool waitForEnd() { return ends() > 0 || EVENTUALLY(ends() > 0); }

    // The back spy listens to the base-class QBaseTransferWgt signal, which a user stop leads to.
    QSignalSpy progress;
    QSignalSpy success;
    QSignalSpy fail;
    QSignalSpy back;
};

// Starts the page's export and waits for its end; whether it succeeded.
bool startsAndSucceeds(QExportInitWgt& page)
{
    // The spies exist before the click, so an end emitted while the click is still being handled
    // is also recorded.
    PageOutcome outcome(page);
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    // True only if an end arrived and it was exactly one success. A fail, a back or a timeout
    // gives false.
    return outcome.waitForEnd() && outcome.success.count() == 1;
}

// The reason the fail page gives for the page's last failure.
QString failText(const QExportInitWgt& page)
{
    // A fresh fail page fed the start page's failure and full folder shows the text the flow would
    // show. Its label texts are joined by '|', so one contains() searches every label at once.
    QExportFailWgt fail;
    fail.setFailure(page.failure(), page.fullFolder());
    return labelTexts(&fail).join('|');
}

// Whether the fail page offers Retry after the page's last failure.
bool offersRetry(const QExportInitWgt& page)
{
    // isVisibleTo(&fail) asks about visibility relative to the fail page itself. That page is
    // never shown, so plain isVisible() would be false in every case.
    QExportFailWgt fail;
    fail.setFailure(page.failure(), page.fullFolder());
    return fail.retryButton()->isVisibleTo(&fail);
}

// An unopenable or missing file gives an empty array, so a comparison with expected content fails
// instead of crashing.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Maps each box's user variant, an int category flag, to its title, in the page's box order. Tests
// compare this against titles built from the expected flags.
QStringList boxTitles(const QExportInitWgt& page)
{
    QStringList titles;
    for (QIconCheckBox* box : page.categoryBoxes())
        titles << categoryTitle(static_cast<Wat_Ui::typeClassify>(box->getUserVariant().toInt()));
    return titles;
}

} // namespace

// Each test gets its own export root from init() and has it cleared by cleanup(). The backup
// written once in initTestCase is shared by most tests; a few write their own.
class TestExportPages : public QObject
{
    Q_OBJECT

public:
    // Before the application starts a thread: the mount namespace is the process's own.
    static void initMain() { SmallDisk::mount(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Each _data slot feeds rows, read with QFETCH, to the slot of the same name without the
    // suffix.
    void boxesFollowTheApp_data();
    void boxesFollowTheApp();
    void boxTitlesShareOneFontSize_data();
    void boxTitlesShareOneFontSize();
    void exportPathIsShortenedInTheMiddle_data();
    void exportPathIsShortenedInTheMiddle();
    void sizeAndTimeLabels();
    void checkAllFollowsTheBoxes();
    void twoExportsOfOneBackupGetTwoFolders();
    void hostileBackupNameStaysInTheExportPath();
    void nothingCheckedStartsNothing();
    void userStopLeadsBackWithoutResultPage();
    void previewCategoriesKeepOrSetTheirMarks();
    void retryRepeatsTheSameChoice();
    void successPageRevealsTheFolderOnce_data();
    void successPageRevealsTheFolderOnce();
    void resultPagesTexts();
    void progressRestartsAtZero();
    void firstExportMakesItsRoot();
    void failedExportSaysWhyAndLeavesTheDiskAsItWas_data();
    void failedExportSaysWhyAndLeavesTheDiskAsItWas();
    void retryEmptiesOnlyTheFolderItHolds();
    void exportFolderSwappedForALinkReceivesNothing();

private:
    // Holds the shared backup and every per-test export root. The paths below all derive from it.
    QTemporaryDir m_work;
    QString m_backup;
    // The current test's export root, named by the time in milliseconds, so two tests never share
    // one.
    QString m_root;
    // The app choice the pages are attached to; init() sets it back to WhatsApp before each test.
    AppChoice m_subject;
    // Created once in initTestCase and installed as the project's config. Tests change its export
    // path and auto-open flag, and init() restores both.
    QProjectSetting* m_setting = nullptr;
};

void TestExportPages::initTestCase()
{
    // The fonts the program draws with, as it installs them at start.
    QTKFontSubstitution::install();
    // Every path used below is built from m_work, so nothing can run without a valid temporary
    // directory.
    QVERIFY(m_work.isValid());
    m_backup = m_work.filePath("backup");
    std::string error;
    // A null encryption argument writes an unencrypted backup; on failure, error carries the
    // reason QVERIFY2 prints.
    QVERIFY2(ChatBackupFixture::write(m_backup.toStdString(), nullptr, error), error.c_str());
    m_setting = new QProjectSetting;
    // Pages read m_exportOutPath and m_autoOpenExport through this config, which is why tests edit
    // m_setting directly.
    QTKProjectSetting::projectInstance()->setProDataConfig(m_setting);
}

void TestExportPages::init()
{
    // For example exports-<milliseconds>: folders such as B and B(1) made by one test cannot
    // collide with another test's.
    m_root = m_work.filePath(QString("exports-%1").arg(QDateTime::currentMSecsSinceEpoch()));
    QVERIFY(QDir().mkpath(m_root));
    m_setting->m_exportOutPath = m_root;
    m_setting->m_autoOpenExport = true;
    // Restored every time because several tests change these values.
    m_subject.setAppType(Wat_Ui::WhatsApp);
}

void TestExportPages::cleanup() { QFileUtil::clearFolder(m_root, true); }

void TestExportPages::boxesFollowTheApp_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<QList<int>>("categories");
    // The categories are bit flags, powers of two from 1 to 256, in the order the boxes appear.
    // WhatsApp and WhatsApp Business show nine; Kik, LINE and Viber show the six flags 1, 4, 8,
    // 16, 32 and 256.
    const QList<int> all = {1, 2, 4, 8, 16, 32, 64, 128, 256};
    const QList<int> six = {1, 4, 8, 16, 32, 256};
    QTest::newRow("WhatsApp") << int(Wat_Ui::WhatsApp) << all;
    QTest::newRow("WhatsApp Business") << int(Wat_Ui::WhatsAppBusiness) << all;
    QTest::newRow("Kik") << int(Wat_Ui::Kik) << six;
    QTest::newRow("LINE") << int(Wat_Ui::Line) << six;
    QTest::newRow("Viber") << int(Wat_Ui::Viber) << six;
}

void TestExportPages::boxesFollowTheApp()
{
    QFETCH(int, app);
    QFETCH(QList<int>, categories);
    QExportInitWgt page;
    // The page stays attached to the app choice with this row's app for the rest of the scope.
    AttachedPage attached(m_subject, page, app);
    QStringList expected;
    for (int category : categories)
        expected << categoryTitle(static_cast<Wat_Ui::typeClassify>(category));
    // Comparing lists checks both which titles appear and their order.
    QCOMPARE(boxTitles(page), expected);
    for (QIconCheckBox* box : page.categoryBoxes()) {
        QCOMPARE(box->checkState(), Qt::Checked);
        // 132 wide, or as wide as its title needs at the page's font size.
        QVERIFY(box->width() >= 132);
        QCOMPARE(box->height(), 30);
    }
    QCOMPARE(page.checkAllBox()->checkState(), Qt::Checked);
    QCOMPARE(page.checkAllBox()->text(), QString("All %1 data").arg(appTypeName(app)));
    // Three to a row.
    QCOMPARE(page.categoryBoxes()[3]->x(), page.categoryBoxes()[0]->x());
    QVERIFY(page.categoryBoxes()[3]->y() > page.categoryBoxes()[2]->y());
}

void TestExportPages::boxTitlesShareOneFontSize_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("fromPreview");
    // Languages of long titles (Spanish) take the smaller size.
    QVERIFY(QLanguageList::shipped().ofType(TK_PRO::LANG_SPANISH)->longTitles);
    for (const QLanguageEntry& language : QLanguageList::shipped().entries()) {
        for (const bool fromPreview : {false, true}) {
            // One row per shipped language and per route: boxes filled from the list, or from the
            // preview through setBackupDatas. Long-title languages expect 13 px, all others 14 px.
            QTest::addRow("%s, %s", qPrintable(language.typeName), fromPreview ? "from the preview" : "from the list")
                << int(language.type) << (language.longTitles ? 13 : 14) << fromPreview;
        }
    }
}

void TestExportPages::boxTitlesShareOneFontSize()
{
    QFETCH(int, language);
    QFETCH(int, pixels);
    QFETCH(bool, fromPreview);
    QTestInterfaceLanguage interfaceLanguage;
    QVERIFY(interfaceLanguage.isLoaded());
    // The language is chosen before the page is built; retranslateUi after attaching then sets the
    // titles in it.
    interfaceLanguage.use(static_cast<TK_PRO::LanguageType>(language));
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    page.retranslateUi();
    if (fromPreview)
        page.setBackupDatas(QPreviewTrees());
    page.resize(1048, 688);
    page.show();
    // Geometry is only final once the window has been laid out and exposed at the fixed size.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // 462 + 482 = 944; each box's right edge must lie left of it.
    const int panelRight = 462 + 482;
    const QStringList titles = boxTitles(page);
    for (int i = 0; i < titles.size(); ++i) {
        QIconCheckBox* box = page.categoryBoxes()[i];
        const QLabel* label = box->label();
        QCOMPARE(label->font().pixelSize(), pixels);
        // The whole title is drawn: not shortened, the label inside its box
        // as drawn, last letter included, and the box in the panel.
        QCOMPARE(label->text(), titles[i]);
        // The label's x plus its preferred width must fit the box, so the full title fits.
        // geometry().right() is x + width − 1, so being below the width means the last column is
        // inside.
        QVERIFY2(label->x() + label->sizeHint().width() <= box->width(), qPrintable(titles[i]));
        QVERIFY2(label->geometry().right() < box->width(), qPrintable(titles[i]));
        QVERIFY2(box->geometry().right() < panelRight, qPrintable(titles[i]));
    }
    // Boxes of one row do not overlap.
    for (int i = 1; i < page.categoryBoxes().size(); ++i) {
        const QRect left = page.categoryBoxes()[i - 1]->geometry();
        const QRect right = page.categoryBoxes()[i]->geometry();
        // Indices 3 and 6 start new rows, so e.g. box 2 and box 3 are skipped; only neighbours
        // within one row are checked.
        if (i % 3 != 0)
            QVERIFY(right.left() > left.right());
    }
}

void TestExportPages::exportPathIsShortenedInTheMiddle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("short") << "/srv/out" << false;
    QTest::newRow("long") << "/srv/a folder name long enough to need more room than the field has/and one "
                             "more/Corvane Parlowe/export"
                          << true;
    // A planted settings text: only what can show is shaped, and no more than a path goes to the tip.
    QTest::newRow("planted 20 MB") << "/srv/a folder" + QString(20 << 20, 'x') + "/export" << true;
}

void TestExportPages::exportPathIsShortenedInTheMiddle()
{
    QFETCH(QString, path);
    QFETCH(bool, shortened);
    // Set before the page is built and attached, so the field shows this path from the start.
    m_setting->m_exportOutPath = path;
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    page.resize(1000, 700);
    page.show();
    // The first QTKLineEdit child is taken as the export path field.
    auto* field = page.findChild<QTKLineEdit*>();
    QVERIFY(field);
    // Paths of up to 4096 characters appear whole in the tooltip. Longer ones must fit in 4097
    // characters while keeping their start and their end.
    if (path.size() <= 4096) {
        QCOMPARE(field->toolTip(), path);
    } else {
        QVERIFY(field->toolTip().size() <= 4097);
        QVERIFY(field->toolTip().startsWith("/srv/a folder") && field->toolTip().endsWith("/export"));
    }
    const QString shown = field->text();
    // For "/srv/out" the field shows exactly the setting; for both long rows the shown text must
    // differ.
    QCOMPARE(shown != m_setting->m_exportOutPath, shortened);
    const QMargins margins = field->textMargins();
    // The shown text, measured in the field's font, must fit the field's width minus its left and
    // right text margins.
    QVERIFY(field->fontMetrics().horizontalAdvance(shown) <= field->width() - margins.left() - margins.right());
    if (shortened) {
        // Its start and its last folder stay, the middle gives way.
        QVERIFY(shown.startsWith(QStringLiteral("/srv/a folder")));
        QVERIFY(shown.endsWith(QStringLiteral("/export")));
        // 0x2026 is the horizontal ellipsis character, which marks where the middle was cut.
        QVERIFY(shown.contains(QChar(0x2026)));
    }
}

void TestExportPages::sizeAndTimeLabels()
{
    QExportInitWgt page;
    const unsigned long time = 1710000000;
    page.setBackupFileInfo("udid", time, 734003200ULL);
    const QString shape = "<html><head/><body><p><span style=\" font-weight:600;\">%1</span> %2</p></body></html>";
    // 734003200 = 700 × 1048576, so the size is shown in MB with two decimals as "700.00 MB".
    QCOMPARE(page.sizeLabel()->text(), shape.arg("Backup Size:", "700.00 MB"));
    QCOMPARE(page.timeLabel()->text(),
             shape.arg("Backup Time:", QDateTime::fromSecsSinceEpoch(time).toString("yyyy-MM-dd hh:mm")));
    page.setBackupFileInfo("udid", time, 1024);
    // 1024 bytes stay in bytes as "1024 B" rather than being turned into a larger unit.
    QCOMPARE(page.sizeLabel()->text(), shape.arg("Backup Size:", "1024 B"));
}

void TestExportPages::checkAllFollowsTheBoxes()
{
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::Line);
    QIconCheckBox* photos = page.categoryBox(Wat_Ui::Classify_Photos);
    QTest::mouseClick(photos->checkBox(), Qt::LeftButton);
    QCOMPARE(photos->checkState(), Qt::Unchecked);
    QCOMPARE(page.checkAllBox()->checkState(), Qt::PartiallyChecked);
    // LINE's six flags sum to 1 + 4 + 8 + 16 + 32 + 256 = 317. Without Photos the types are 313 =
    // 1|8|16|32|256, so the Photos box carries flag 4.
    QCOMPARE(page.getExportTypes(), Wat_Ui::RecoveryTypes(1 | 8 | 16 | 32 | 256));
    // Clicked from the partial state: whichever state check-all lands in, every box must follow
    // it.
    QTest::mouseClick(page.checkAllBox(), Qt::LeftButton);
    for (QIconCheckBox* box : page.categoryBoxes())
        QCOMPARE(box->checkState(), page.checkAllBox()->isChecked() ? Qt::Checked : Qt::Unchecked);
}

void TestExportPages::twoExportsOfOneBackupGetTwoFolders()
{
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    page.setBackupFile("B", m_backup, QString());
    page.setBackupFileInfo("udid", 1710000000, 4096);
    // The first run makes folder B. The second finds B taken and gets B(1), even though the backup
    // name is the same.
    for (const QString folder : {"B", "B(1)"}) {
        PageOutcome outcome(page);
        QTest::mouseClick(page.startButton(), Qt::LeftButton);
        // Progress is emitted during the click and the page is still running afterwards, so the
        // export runs on past the click and ends later.
        QCOMPARE(outcome.progress.count(), 1);
        QVERIFY(page.isRuning());
        QVERIFY(outcome.waitForEnd());
        QCOMPARE(outcome.success.count(), 1);
        QVERIFY(!page.isRuning());
        // The export path is root, then the numbered folder, then the app name.
        QCOMPARE(page.exportPath(), m_root + "/" + folder + "/WhatsApp");
        QVERIFY(QFileInfo::exists(page.exportPath() + "/Messages.html"));
    }
    // Only the two export folders exist afterwards; nothing else was left in the root.
    QCOMPARE(QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"B", "B(1)"}));
}

void TestExportPages::hostileBackupNameStaysInTheExportPath()
{
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    // A backup name holding "../" segments is given to the page.
    page.setBackupFile("../../escaped", m_backup, QString());
    PageOutcome outcome(page);
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    QVERIFY(outcome.waitForEnd());
    QCOMPARE(outcome.success.count(), 1);
    // Each '/' in the name becomes '_', so "../../escaped" stays one folder, ".._.._escaped",
    // inside the root.
    QCOMPARE(page.exportPath(), m_root + "/.._.._escaped/WhatsApp");
    QVERIFY(!QFileInfo::exists(m_work.filePath("escaped")));
}

void TestExportPages::nothingCheckedStartsNothing()
{
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    page.setBackupFile("B", m_backup, QString());
    const int exportsBefore = QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    // Checked first so that the click below unchecks check-all, and with it every box, whatever
    // its state before.
    page.checkAllBox()->setChecked(true);
    QTest::mouseClick(page.checkAllBox(), Qt::LeftButton);
    QCOMPARE(page.getExportTypes(), Wat_Ui::RecoveryTypes());
    QVERIFY(!page.startButton()->isEnabled());
    PageOutcome outcome(page);
    // A click on the disabled start button must do nothing.
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    // Nor does the start the button is wired to, called all the same.
    page.startExport();
    // Gives late signals 100 ms to arrive before the counts are read.
    EventWait::letStraysShow(100);
    QCOMPARE(outcome.ends(), 0);
    QCOMPARE(outcome.progress.count(), 0);
    QVERIFY(!page.isRuning());
    // No empty export folder either.
    QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), exportsBefore);
    // One category chosen again is enough.
    QTest::mouseClick(page.categoryBox(Wat_Ui::Classify_Photos)->checkBox(), Qt::LeftButton);
    QVERIFY(page.startButton()->isEnabled());
}

void TestExportPages::userStopLeadsBackWithoutResultPage()
{
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    page.setBackupFile("B", m_backup, QString());
    PageOutcome outcome(page);
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    // Records what a widget named exportCancelDlg showed, and whether it was modal, while the stop
    // runs.
    ShowWatcher cancel(QStringLiteral("exportCancelDlg"));
    // Called right after the start, while the export is still under way.
    page.StopOperate(true);
    // The stop returns once the export has ended, the user told meanwhile.
    QVERIFY(!page.isRuning());
    QVERIFY(cancel.texts().contains(QStringLiteral("Canceling, please wait...")));
    QVERIFY(cancel.wasModal());
    // A user stop ends with exactly one back signal.
    QCOMPARE(outcome.back.count(), 1);
    // A further 300 ms lets a late success or fail show up if the stop leaked one.
    EventWait::letStraysShow(300);
    QCOMPARE(outcome.success.count(), 0);
    QCOMPARE(outcome.fail.count(), 0);
    QVERIFY(!page.isRuning());
}

void TestExportPages::previewCategoriesKeepOrSetTheirMarks()
{
    PreviewTrees preview(m_backup, Wat_Ui::Recovery_All);
    QVERIFY(preview.ok);
    QTreeNode* photos = preview.rootOf(Wat_Ui::Classify_Photos);
    // Two photos in the fixture backup; the test depends on that count.
    QCOMPARE(photos->getChildrenCount(), 2);
    // The preview ticked the first photo only and marked the other as not exported.
    static_cast<QTreeNode*>(photos->getChildren(0))->SetCheck(2);
    static_cast<QBaseIOSFileNode*>(photos->getChildren(1))->setIsExport(false);
    // Links: ticked in full although one mark says otherwise; Videos: nothing ticked.
    QTreeNode* links = preview.rootOf(Wat_Ui::Classify_Links);
    QVERIFY(links->getChildrenCount() > 0);
    links->setCheckAllItem(true);
    static_cast<QBaseIOSFileNode*>(links->getChildren(0))->setIsExport(false);

    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    page.setBackupDatas(preview.trees);
    // Photos is partial because one of its two photos is ticked. Links stays Checked although one
    // child is marked not to export. Videos has nothing ticked.
    QCOMPARE(page.categoryBox(Wat_Ui::Classify_Photos)->checkState(), Qt::PartiallyChecked);
    QCOMPARE(page.categoryBox(Wat_Ui::Classify_Links)->checkState(), Qt::Checked);
    QCOMPARE(page.categoryBox(Wat_Ui::Classify_Videos)->checkState(), Qt::Unchecked);
    QCOMPARE(page.checkAllBox()->checkState(), Qt::PartiallyChecked);
    PageOutcome outcome(page);
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    QVERIFY(outcome.waitForEnd());
    QCOMPARE(outcome.success.count(), 1);
    const QString folder = page.exportPath();
    QVERIFY(QFileInfo::exists(folder + "/Photos.html"));
    QVERIFY(QFileInfo(folder + "/Photos.html").size() > 0);
    QFile photosPage(folder + "/Photos.html");
    QVERIFY(photosPage.open(QIODevice::ReadOnly));
    // The heading counts one photo: only the ticked one was exported.
    QVERIFY(photosPage.readAll().contains("<h2>Photos(1)</h2>"));
    QVERIFY(QFileInfo::exists(folder + "/Links.html"));
    // After the export, the Links child's mark reads true again: a fully ticked category sets its
    // children's marks.
    QVERIFY(static_cast<QBaseIOSFileNode*>(links->getChildren(0))->getIsExport());
    // A category with nothing ticked produces no page.
    QVERIFY(!QFileInfo::exists(folder + "/Videos.html"));
}

void TestExportPages::retryRepeatsTheSameChoice()
{
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    page.setBackupFile("B", m_backup, QString());
    // Unticks Messages, so the first export writes Photos but not Messages.
    QTest::mouseClick(page.categoryBox(Wat_Ui::Classify_Messages)->checkBox(), Qt::LeftButton);
    PageOutcome outcome(page);
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    QVERIFY(outcome.waitForEnd());
    QCOMPARE(outcome.success.count(), 1);
    const QString folder = page.exportPath();
    QVERIFY(!QFileInfo::exists(folder + "/Messages.html"));
    QVERIFY(QFileInfo::exists(folder + "/Photos.html"));
    // The flow hides the page, which ticks every box again; a retry still exports the first choice.
    page.show();
    page.hide();
    // The re-tick really happened, so the retry below tests the stored choice and not the boxes'
    // current state.
    QCOMPARE(page.categoryBox(Wat_Ui::Classify_Messages)->checkState(), Qt::Checked);
    QFile stale(folder + "/stale.txt");
    // A file placed in the export folder between the runs; the retry must remove it.
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    PageOutcome retry(page);
    page.OnBtnRetry();
    // The retry announces progress during the call, just like the start button.
    QCOMPARE(retry.progress.count(), 1);
    QVERIFY(retry.waitForEnd());
    QCOMPARE(retry.success.count(), 1);
    // The retry reuses the same folder rather than making B(1).
    QCOMPARE(page.exportPath(), folder);
    QVERIFY(!QFileInfo::exists(folder + "/stale.txt"));
    QVERIFY(!QFileInfo::exists(folder + "/Messages.html"));
    QVERIFY(QFileInfo::exists(folder + "/Photos.html"));
}

void TestExportPages::successPageRevealsTheFolderOnce_data()
{
    QTest::addColumn<bool>("autoOpen");
    QTest::newRow("auto-open on") << true;
    QTest::newRow("auto-open off") << false;
}

void TestExportPages::successPageRevealsTheFolderOnce()
{
    QFETCH(bool, autoOpen);
    // Set before the success page is shown, because showing it is what triggers the automatic
    // reveal.
    m_setting->m_autoOpenExport = autoOpen;
    QDesktopRecorder desktop;
    QExportSuccessWgt page;
    page.setExportPath(m_root + "/B/WhatsApp");
    page.show();
    // With auto-open, showing the page reveals the folder exactly once; without it, nothing is
    // revealed.
    QCOMPARE(desktop.shownItems, autoOpen ? QStringList{m_root + "/B/WhatsApp"} : QStringList());
    // Cleared so the button's own reveal is counted alone.
    desktop.shownItems.clear();
    QTest::mouseClick(page.openButton(), Qt::LeftButton);
    // The button reveals the folder once whatever the auto-open setting is.
    QCOMPARE(desktop.shownItems, QStringList{m_root + "/B/WhatsApp"});
    QSignalSpy done(&page, &QExportSuccessWgt::emitBtnDone);
    QTest::mouseClick(page.doneButton(), Qt::LeftButton);
    QCOMPARE(done.count(), 1);
}

void TestExportPages::resultPagesTexts()
{
    QExportSuccessWgt success;
    QExportFailWgt fail;
    QExportProgressWgt progress;
    // All three pages are attached with Viber, so their texts must name Viber.
    AttachedPage attachedSuccess(m_subject, success, Wat_Ui::Viber);
    AttachedPage attachedFail(m_subject, fail, Wat_Ui::Viber);
    AttachedPage attachedProgress(m_subject, progress, Wat_Ui::Viber);
    // True only if some label's text equals the wanted text exactly; a longer text containing it
    // does not count.
    const auto text = [](QWidget& page, const QString& wanted) {
        for (QLabel* label : page.findChildren<QLabel*>()) {
            if (label->text() == wanted)
                return true;
        }
        return false;
    };
    QVERIFY(text(success, "Viber Data Export Succeed!"));
    QVERIFY(text(success, "You can open the folder to view the exported data."));
    QCOMPARE(success.openButton()->text(), QString("Open Folder"));
    QCOMPARE(success.doneButton()->text(), QString("Done"));
    QVERIFY(text(fail, "Viber Data Export Failed!"));
    QVERIFY(text(fail, "Please re-plug the device and try again, or give us your feedback."));
    QCOMPARE(fail.retryButton()->text(), QString("Retry"));
    QCOMPARE(fail.feedbackButton()->text(), QString("Feedback"));
    QSignalSpy retry(&fail, &QBaseTransferWgt::emitRetry);
    // The Retry button emits emitRetry exactly once per click.
    QTest::mouseClick(fail.retryButton(), Qt::LeftButton);
    QCOMPARE(retry.count(), 1);
    QVERIFY(text(progress, "Exporting Viber data to computer, please wait..."));
    QVERIFY(text(progress, "Exporting Viber data to computer..."));
    QVERIFY(text(progress, "1. When there's a lot of data, it might take a while. Please be patient."));
    QVERIFY(text(progress, "2. Please do not exit the program."));
}

void TestExportPages::progressRestartsAtZero()
{
    QExportInitWgt start;
    QExportProgressWgt progress;
    AttachedPage attached(m_subject, start, Wat_Ui::WhatsApp);
    // Wires the progress page to the start page's progress signal the way the flow does.
    connect(&start, &QExportInitWgt::emitProgressChange, &progress, &QBaseProgressWgt::setProgress);
    start.setBackupFile("B", m_backup, QString());
    for (int run = 0; run < 2; ++run) {
        PageOutcome outcome(start);
        // Reset before each run, so the second run, started by OnBtnRetry, must climb from 0
        // again.
        progress.resetView();
        QCOMPARE(progress.progress(), 0.0f);
        if (run == 0)
            QTest::mouseClick(start.startButton(), Qt::LeftButton);
        else
            start.OnBtnRetry();
        QVERIFY(outcome.waitForEnd());
        QCOMPARE(outcome.success.count(), 1);
        // Waits for the value rather than comparing once, since progress updates may still arrive
        // after the end is recorded.
        WAIT_FOR_COMPARE(progress.progress(), 100.0f);
    }
}

// A new computer has no export folder yet: the first export makes it.
void TestExportPages::firstExportMakesItsRoot()
{
    // Several levels under the root, none of which exist yet.
    const QString root = m_root + "/home/Documents/Corvane Parlowe/export";
    m_setting->m_exportOutPath = root;
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    page.setBackupFile("B", m_backup, QString());
    QVERIFY(startsAndSucceeds(page));
    QCOMPARE(page.exportPath(), root + "/B/WhatsApp");
    QVERIFY(QFileInfo::exists(root + "/B/WhatsApp/Messages.html"));
    // The root it made must be readable by neither group nor others.
    QCOMPARE(QFileInfo(root).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
}

void TestExportPages::failedExportSaysWhyAndLeavesTheDiskAsItWas_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("text");
    // %1: the folder whose disk filled.
    const QString noSpace = "There is not enough free space in %1. Free some space and try again.";
    const QString gone = "The backup could not be found. It may have been moved or deleted.";
    const QString notWritable =
        "The export could not be written to the chosen folder. Choose another folder and try again.";
    // Six causes are run over both routes, list and preview. Three more run only from the list.
    for (const bool preview : {false, true}) {
        const char* road = preview ? "preview: " : "list: ";
        QTest::newRow(qPrintable(road + QString("disk full"))) << preview << "disk full"
                                                                << int(QBackupExportManager::NoSpace) << noSpace;
        QTest::newRow(qPrintable(road + QString("disk full late"))) << preview << "disk full late"
                                                                     << int(QBackupExportManager::NoSpace) << noSpace;
        QTest::newRow(qPrintable(road + QString("root on a full disk")))
            << preview << "root on a full disk" << int(QBackupExportManager::NoSpace) << noSpace;
        QTest::newRow(qPrintable(road + QString("backup gone"))) << preview << "backup gone"
                                                                  << int(QBackupExportManager::BackupMissing) << gone;
        QTest::newRow(qPrintable(road + QString("root is a file")))
            << preview << "root is a file" << int(QBackupExportManager::WriteFailed) << notWritable;
        QTest::newRow(qPrintable(road + QString("root under a file")))
            << preview << "root under a file" << int(QBackupExportManager::WriteFailed) << notWritable;
    }
    QTest::newRow("list: decrypt folder on a full disk")
        << false << "decrypt folder on a full disk" << int(QBackupExportManager::NoSpace) << noSpace;
    QTest::newRow("list: backup does not open")
        << false << "wrong password" << int(QBackupExportManager::BackupDamaged) << "The backup could not be opened.";
    QTest::newRow("list: chat database scrambled")
        << false << "scrambled database" << int(QBackupExportManager::AppDataDamaged)
        << QAppDamageText::issue(appTypeName(0));  // the words every road gives; this page was given no app
}

// Every road that ends an export failed gives its own reason, and leaves
// nothing the export made; a file placed before stays, and Retry works once
// the cause is gone.
void TestExportPages::failedExportSaysWhyAndLeavesTheDiskAsItWas()
{
    QFETCH(bool, preview);
    QFETCH(QString, cause);
    QFETCH(int, failure);
    QFETCH(QString, text);
    // Two causes need a full disk from SmallDisk; the row is skipped when it offers no full
    // folder.
    const bool fullDecryptFolder = cause == "decrypt folder on a full disk";
    if ((cause == "root on a full disk" || fullDecryptFolder) && SmallDisk::fullFolder().isEmpty())
        QSKIP(SmallDisk::kUnavailable);
    // Each row writes its own backup beside the root, not inside it. It can then be damaged or
    // removed without touching m_backup, and listTree(m_root) never sees it.
    const QString backup = m_root + "-backup";
    std::string error;
    const ravel::BackupEncryption lock{"open sesame", 1000, 10};
    const bool encrypted = cause == "wrong password" || fullDecryptFolder;
    QVERIFY2(ChatBackupFixture::write(backup.toStdString(), encrypted ? &lock : nullptr, error), error.c_str());
    // The guard removes this backup on every exit, including a failed QVERIFY or the early return
    // below.
    const auto removeBackup = qScopeGuard([&] { QDir(backup).removeRecursively(); });
    // Scrambles the chat database inside the row's backup.
    if (cause == "scrambled database")
        QVERIFY(BackupDamage::spoil(backup, "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite",
                                    BackupDamage::Scrambled));
    const QString root = m_root + "/exports";
    QVERIFY(QDir().mkpath(root));
    QVERIFY(writeFile(root + "/marker.txt", "placed before"));
    // A snapshot of the tree, marker included; a failed export must leave exactly this.
    const QStringList before = listTree(m_root);
    m_setting->m_exportOutPath = root;
    // The export path points at a plain file, or runs through one, so no export folder can be made
    // there.
    if (cause == "root is a file")
        m_setting->m_exportOutPath = root + "/marker.txt";
    if (cause == "root under a file")
        m_setting->m_exportOutPath = root + "/marker.txt/deeper/export";
    // Where the disk filled: the export's own folder, or the chosen one it could not be made in.
    const QString fullRoot = SmallDisk::fullFolder() + "/exports";
    if (cause == "root on a full disk")
        m_setting->m_exportOutPath = fullRoot;
    // The decrypted copies' folder leads onto a disk without room for a folder.
    const QString decryptRoot = decryptRootFolder();
    // Runs on every exit and removes the link only when this row made it.
    const auto unlinkDecryptRoot = qScopeGuard([&] {
        if (fullDecryptFolder)
            QFile::remove(decryptRoot);
    });
    if (fullDecryptFolder) {
        // The decrypt folder is replaced by a link to the full disk; its parent is made first in
        // case it is missing.
        QVERIFY(QDir(decryptRoot).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(decryptRoot).path()));
        QVERIFY(QFile::link(SmallDisk::fullFolder(), decryptRoot));
    }
    // Only the no-space text has %1. E.g. for "disk full" it reads "There is not enough free space
    // in <root>/B/WhatsApp. …"; the other texts are unchanged.
    if (cause == "root on a full disk")
        text = text.arg(fullRoot);
    else if (fullDecryptFolder)
        text = text.arg(decryptWorkFolder(Wat_Ui::WhatsApp, QString(), 0, 0));
    else if (failure == QBackupExportManager::NoSpace)
        text = text.arg(root + "/B/WhatsApp");

    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    // Held here so the preview trees given to the page stay alive through the export and the
    // retries.
    std::unique_ptr<PreviewTrees> trees;
    if (preview) {
        trees = std::make_unique<PreviewTrees>(backup, Wat_Ui::Recovery_All);
        QVERIFY(trees->ok);
        // Everything ticked in the preview.
        for (QTreeNode* root : qAsConst(trees->trees))
            root->setCheckAllItem(true);
        page.setBackupFile("B", backup, QString());
        page.setBackupDatas(trees->trees);
    } else {
        // For "wrong password" the list passes "open sesam", one letter short of the backup's
        // password.
        page.setBackupFile("B", backup, cause == "wrong password" ? "open sesam" : encrypted ? "open sesame" : QString());
    }
    // A write budget in bytes: "disk full" fails the first write, "disk full late" lets 3000 bytes
    // through.
    qint64 room = cause == "disk full late" ? 3000 : 0;
    std::mutex roomMutex;
    if (cause.startsWith("disk full")) {
        // Each write takes at most the remaining room. With 3000 left, a 2000-byte write passes
        // and leaves 1000. A 5000-byte write then writes 1000 and leaves 0, and the next one fails
        // with ENOSPC.
        page.exportManager()->setWriteFunction([&](int fd, const void* data, size_t size) -> ssize_t {
            // The lock guards room, which the export's writes and this test share by reference.
            std::lock_guard<std::mutex> guard(roomMutex);
            if (room <= 0) {
                errno = ENOSPC;
                return -1;
            }
            const ssize_t written = ::write(fd, data, qMin(size, static_cast<size_t>(room)));
            room -= qMax<ssize_t>(written, 0);
            return written;
        });
    }
    // Removed after the page is set up and before the start, so the export finds no backup.
    if (cause == "backup gone")
        QVERIFY(QDir(backup).removeRecursively());
    PageOutcome outcome(page);
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    QVERIFY(outcome.waitForEnd());
    QCOMPARE(outcome.fail.count(), 1);
    QCOMPARE(int(page.failure()), failure);
    QVERIFY2(failText(page).contains(text), qPrintable(failText(page)));
    // A specific reason must replace the generic re-plug advice.
    QVERIFY(!failText(page).contains("Please re-plug the device"));
    // The failed export left nothing behind, and the marker is still there.
    QCOMPARE(listTree(m_root), before);

    // A backup that does not open stays so: no Retry is offered for it.
    const bool unopened = cause == "wrong password" || cause == "scrambled database";
    // Retry is offered unless the backup could not be opened.
    QCOMPARE(offersRetry(page), !unopened);
    // The cause gone, Retry exports.
    if (unopened)
        return;
    m_setting->m_exportOutPath = root;
    // An empty function drops the limited writer, so the retry writes normally.
    page.exportManager()->setWriteFunction({});
    if (fullDecryptFolder)
        QVERIFY(QFile::remove(decryptRoot));
    if (cause.startsWith("disk full")) {
        // Room made, but the backup gone meanwhile: Retry says so, not the earlier reason.
        QVERIFY(QDir(backup).removeRecursively());
        PageOutcome gone(page);
        page.OnBtnRetry();
        QVERIFY(gone.waitForEnd());
        QCOMPARE(gone.fail.count(), 1);
        QCOMPARE(page.failure(), QBackupExportManager::BackupMissing);
        QVERIFY2(failText(page).contains("The backup could not be found."), qPrintable(failText(page)));
        QCOMPARE(listTree(m_root), before);
        // Rewritten unencrypted, which is what these rows started with, so the retry below can
        // succeed.
        QVERIFY2(ChatBackupFixture::write(backup.toStdString(), nullptr, error), error.c_str());
    }
    if (cause == "backup gone")
        QVERIFY2(ChatBackupFixture::write(backup.toStdString(), nullptr, error), error.c_str());
    PageOutcome retry(page);
    page.OnBtnRetry();
    QVERIFY(retry.waitForEnd());
    QCOMPARE(retry.success.count(), 1);
    // A success resets the stored failure to NoFailure.
    QCOMPARE(page.failure(), QBackupExportManager::NoFailure);
    QCOMPARE(page.exportPath(), root + "/B/WhatsApp");
    QVERIFY(QFileInfo::exists(root + "/B/WhatsApp/Messages.html"));
    // The marker placed before the first attempt survives every run untouched.
    QCOMPARE(readAll(root + "/marker.txt"), QByteArray("placed before"));
}

// Retry empties the folder the export made and holds, wherever it is now: a
// link put in place of the backup's folder leads it nowhere.
void TestExportPages::retryEmptiesOnlyTheFolderItHolds()
{
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    page.setBackupFile("B", m_backup, QString());
    QVERIFY(startsAndSucceeds(page));
    const QString elsewhere = m_root + "-elsewhere";
    QVERIFY(QDir().mkpath(elsewhere + "/WhatsApp"));
    const auto removeElsewhere = qScopeGuard([&] { QDir(elsewhere).removeRecursively(); });
    QVERIFY(writeFile(elsewhere + "/WhatsApp/keep.txt", "someone's"));
    // B is moved aside, and a link to a folder holding someone's file takes its name.
    QVERIFY(QDir().rename(m_root + "/B", m_root + "/B.moved"));
    QVERIFY(QFile::link(elsewhere, m_root + "/B"));
    // A link inside goes, not what it points at.
    QVERIFY(QFile::link(elsewhere + "/WhatsApp", m_root + "/B.moved/WhatsApp/Photos/inner"));
    PageOutcome retry(page);
    page.OnBtnRetry();
    QVERIFY(retry.waitForEnd());
    QCOMPARE(retry.success.count(), 1);
    // The retry worked in the held folder, now B.moved, and never wrote into or emptied the linked
    // folder.
    QCOMPARE(listTree(elsewhere), (QStringList{"WhatsApp", "WhatsApp/keep.txt"}));
    QVERIFY(QFileInfo::exists(m_root + "/B.moved/WhatsApp/Messages.html"));
    // The inner link itself was removed while the folder was emptied, and its target was not
    // followed.
    QVERIFY(!QFileInfo(m_root + "/B.moved/WhatsApp/Photos/inner").isSymLink());
}

// The export writes into the folder it made, by its handle: a link swapped in
// for the backup's folder while it runs receives no page and no file.
void TestExportPages::exportFolderSwappedForALinkReceivesNothing()
{
    QExportInitWgt page;
    AttachedPage attached(m_subject, page, Wat_Ui::WhatsApp);
    page.setBackupFile("B", m_backup, QString());
    const QString elsewhere = m_root + "-swapped";
    QVERIFY(QDir().mkpath(elsewhere + "/WhatsApp"));
    const auto removeElsewhere = qScopeGuard([&] { QDir(elsewhere).removeRecursively(); });
    PageOutcome outcome(page);
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    // The backup is still being read: nothing is written yet.
    QVERIFY(QDir().rename(m_root + "/B", m_root + "/B.moved"));
    QVERIFY(QFile::link(elsewhere, m_root + "/B"));
    QVERIFY(outcome.waitForEnd());
    QCOMPARE(outcome.success.count(), 1);
    // The linked folder holds only its own empty WhatsApp folder afterwards.
    QCOMPARE(listTree(elsewhere), QStringList{"WhatsApp"});
    // Every page went to the folder the export made, now called B.moved.
    QVERIFY(QFileInfo::exists(m_root + "/B.moved/WhatsApp/Messages.html"));
    QVERIFY(QFileInfo::exists(m_root + "/B.moved/WhatsApp/Photos.html"));
}

// QTEST_MAIN calls initMain before creating the application, then runs each slot with init and
// cleanup around it.
QTEST_MAIN(TestExportPages)
#include "tst_exportpages.moc"
