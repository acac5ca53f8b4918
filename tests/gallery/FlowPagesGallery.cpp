/*
 * Builds the flow frame's sample pages. The function page holds a left function bar with Backup
 * selected and a content pane beside it. The progress page is a subclass that sets every text and
 * a part-way progress in its constructor. The three small dialogs are picked by name. All pages
 * use the 1000 by 640 work area that attachedToGalleryApp also gives flow pages. createFlowDialog
 * never returns null: any name other than "unlock" or "note" gets the busy dialog.
 */
#include "FlowPagesGallery.h"

#include "QBaseProgressWgt.h"
#include "QFunctionVBarWgt.h"
#include "QNoteMessageBox.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QTKWidget.h"
#include "QWaitIndicatorDlgEx.h"
#include "QWaitUnlockDlg.h"

namespace {

const QSize kWorkArea(1000, 640);

// All configuration happens in the constructor, so createProgressPage only has to construct it.
class ProgressSample : public QBaseProgressWgt
{
public:
    ProgressSample()
    {
        setWindowTitle(QStringLiteral("Corvane Parlowe progress page"));
        setBackgroundImage(QTKProjectPath::getResourcePath("/image/MainWgt/bg_center.png"), false);
        resize(kWorkArea);
        setMainTitle(QStringLiteral("Transferring WhatsApp data..."));
        setMainIssues(QStringLiteral("Keep both iPhones connected until the transfer is complete."));
        setProgressTitle(QStringLiteral("Backing up Mara's iPhone"));
        setProgressIssues({QStringLiteral("1. Back up the chats of the source iPhone"),
                           QStringLiteral("2. Restore them onto the destination iPhone")});
        setMainNote(QStringLiteral("Do not unplug either device."));
        // Texts and progress are set first, then retranslated, and only then are the controls
        // placed.
        setProgress(30.4f);
        retranslateUi();
        resetControlLocation();
    }
};

} // namespace

QWidget* createFunctionPage()
{
    auto* page = new QTKWidget(nullptr, QBaseDrawWidget::DrawFixed);
    page->setWindowTitle(QStringLiteral("Corvane Parlowe function page"));
    page->setBackgrounColor(QColor(236, 241, 247));
    page->resize(kWorkArea);
    auto* bar = new QFunctionVBarWgt(page);
    // The bar takes the left 84 pixels at full height. The content below starts at x 89, leaving a
    // 5-pixel gap, and spans 1000 - 89 = 911 pixels.
    bar->setGeometry(0, 0, 84, kWorkArea.height());
    bar->setSelectedFunction(Wat_Ui::Function_Backup);
    auto* content = new QTKWidget(page, QBaseDrawWidget::DrawFixed);
    content->setBackgroundImage(QTKProjectPath::getResourcePath("/image/MainWgt/bg_center.png"), false);
    content->setGeometry(89, 0, kWorkArea.width() - 89, kWorkArea.height());
    return page;
}

QWidget* createProgressPage()
{
    return new ProgressSample;
}

QWidget* createFlowDialog(const QString& name)
{
    if (name == QLatin1String("unlock")) {
        auto* unlock = new QWaitUnlockDlg;
        unlock->setIphoneName(QStringLiteral("Mara's iPhone(iPhone 14 Pro)"));
        return unlock;
    }
    if (name == QLatin1String("note")) {
        auto* note = new QNoteMessageBox;
        note->hiddenTopWgt(true);
        // The program's own texts, so the page follows --language.
        const QString device = QStringLiteral("<a style='color: #2782e1;'>Jonas's iPhone(iPhone 12)</a>");
        // Only this anchor carries an href, so it is the one link in the note; the device and
        // backup anchors are styled names without a target.
        const QString backUp =
            QStringLiteral("<a style='color: #2782e1;' href='LINK_BACK_UP'>%1</a>").arg(QObject::tr("back up"));
        // The restore's question, which names the backup it writes from.
        const QString backup = QStringLiteral("<a style='color: #2782e1;'>Mara's iPhone</a>");
        // The template goes through tr and is filled in order: %1 app name, %2 device, %3 backup,
        // %4 time. The translated sentence can therefore reorder them.
        note->setMessage(QObject::tr("%1 data on %2 will be overwritten with the backup of %3 from %4, sure to continue?")
                             .arg(QStringLiteral("WhatsApp"), device, backup, QStringLiteral("2024-03-09 14:05")));
        note->setNote(QObject::tr("You can %1 %2 data first.").arg(backUp, QStringLiteral("WhatsApp")));
        note->getPolicyBtn(QTKStandardDialog::PolicyAffirm)->setText(QObject::tr("Continue"));
        note->getPolicyBtn(QTKStandardDialog::PolicyCancel)->setText(QObject::tr("Cancel"));
        return note;
    }
    // The fallback for every other name, including "busy".
    auto* busy = new QWaitIndicatorDlgEx;
    busy->setMessage(QObject::tr("Canceling, please wait..."));
    return busy;
}
