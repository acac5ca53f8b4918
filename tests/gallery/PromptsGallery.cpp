/*
 * Builds the device prompt pages and sets the interface language for the gallery. createPromptPage
 * maps each page name to a new dialog or panel, gives the trust and find-my dialogs a sample
 * device name, and returns null for any other name. useGalleryLanguage sets the project's current
 * language and installs a translator loaded from the language file, so texts shown after the call
 * are translated.
 */
#include "PromptsGallery.h"

#include "GalleryLook.h"
#include "QBaseDeviceOperateWgt.h"
#include "QDeviceRecognizedDlg.h"
#include "QDeviceTrustDlg.h"
#include "QFindMyIphoneDlg.h"
#include "QFullDiskAccessWgt.h"
#include "QProjectConfig.h"
#include "QTKProLanguageSetting.h"
#include "QTKProjectSetting.h"
#include "QTKTranslator.h"

#include <QCoreApplication>

namespace {

using GalleryLook::picture;

const QString kDeviceName = QStringLiteral("Mara's iPhone(iPhone 14 Pro)");

// The Full Disk Access page as the backup list shows it, on a white ground.
QWidget* fullDiskAccessPage()
{
    auto* frame = new QTKWidget(nullptr, QBaseDrawWidget::DrawFixed);
    frame->setWindowTitle(QStringLiteral("Corvane Parlowe Full Disk Access"));
    frame->setBackgrounColor(Qt::white);
    frame->resize(740, 380);
    auto* page = new QFullDiskAccessWgt(frame);
    // The page is inset 20 pixels on each side of the 740 by 380 frame.
    page->setGeometry(20, 20, 700, 340);
    return frame;
}

QWidget* threeStepsPage()
{
    auto* panel = new QBaseDeviceOperateWgt;
    panel->setWindowTitle(QStringLiteral("Corvane Parlowe steps"));
    panel->resize(900, 470);
    // Sample texts: the panel's pages set their own.
    panel->setTitle(QStringLiteral("Follow the steps on Jonas's iPhone"));
    // The last argument is the step's index, 0 to 2 in display order.
    panel->setStep(QStringLiteral("1. Re-plug the device and unlock it."),
                   picture(QStringLiteral("/image/DeviceState/recognized1.png")), 0);
    panel->setStep(QStringLiteral("2. Tap \"Trust\" on the device."),
                   picture(QStringLiteral("/image/DeviceState/trust_step1.png")), 1);
    panel->setStep(QStringLiteral("3. Enter the screen passcode."),
                   picture(QStringLiteral("/image/DeviceState/trust_step2.png")), 2);
    panel->setOperateCount(2, 5);
    return panel;
}

} // namespace

QWidget* createPromptPage(const QString& name)
{
    if (name == QLatin1String("prompts")) {
        auto* dialog = new QDeviceTrustDlg;
        dialog->setDeviceName(kDeviceName);
        return dialog;
    }
    if (name == QLatin1String("prompts-findmy")) {
        auto* dialog = new QFindMyIphoneDlg;
        dialog->setDeviceName(kDeviceName);
        return dialog;
    }
    if (name == QLatin1String("prompts-unrecognized"))
        return new QDeviceRecognizedDlg;
    if (name == QLatin1String("prompts-fulldisk"))
        return fullDiskAccessPage();
    if (name == QLatin1String("prompts-steps"))
        return threeStepsPage();
    return nullptr;
}

void useGalleryLanguage(const QString& code)
{
    const TK_PRO::LanguageType language = QTKProLanguageSetting::abbrToType(code);
    QTKProjectSetting::projectInstance()->getProLangSetting()->setCurrtLangType(language);
    // Static because installTranslator keeps only a pointer, so the translator must outlive this
    // call. Repeated calls reuse the same object with the new language.
    static QTKTranslator translator;
    translator.loadFile(picture(QStringLiteral("/Language/Translate.xml")));
    translator.setCurLanguage(language);
    QCoreApplication::installTranslator(&translator);
}
