/*
 * Extends the shared path preference page with an auto-open check box. The path itself is read and
 * written through storedPath and defaultPath, which point at the current settings and at a freshly
 * initialised default set. On save, the check box state is compared against the value shown at
 * construction.
 */
#include "QExportPreferWgt.h"

#include "QGAInfoDelegate.h"
#include "QInitCtrlStyle.h"
#include "QProjectSetting.h"
#include "QTKCheckBox.h"

namespace {

const QPoint kSwitchPos(40, 135);

} // namespace

QExportPreferWgt::QExportPreferWgt(QWidget* parent)
    : QPathPreferWgt(85, parent), m_autoOpen(new QTKCheckBox(this))
{
    setObjectName(QStringLiteral("QExportPreferWgt"));
    m_autoOpen->setObjectName(QStringLiteral("chkAutoOpen"));
    QInitCtrlStyle::InitCheckBox2(m_autoOpen);
    QInitCtrlStyle::InitFont(m_autoOpen, 14, false);
    if (const QProjectSetting* setting = QProjectSetting::current())
        m_shownAutoOpen = setting->m_autoOpenExport;
    m_autoOpen->setChecked(m_shownAutoOpen);
    addTitleLab(getTagName(), 15);
    showStoredPath();
    retranslateUi();
}

void QExportPreferWgt::retranslateUi()
{
    m_autoOpen->setText(tr("Automatically open the folder after exporting"));
    m_autoOpen->adjustSize();
    QPathPreferWgt::retranslateUi();
}

void QExportPreferWgt::resetControlLocation()
{
    QPathPreferWgt::resetControlLocation();
    m_autoOpen->move(kSwitchPos);
}

void QExportPreferWgt::saveSetting()
{
    QPathPreferWgt::saveSetting();
    QProjectSetting* setting = QProjectSetting::current();
    const bool autoOpen = m_autoOpen->isChecked();
    // Nothing is stored or reported when the box is unchanged from what was shown, so an unchanged
    // save sends no analytics event.
    if (!setting || autoOpen == m_shownAutoOpen)
        return;
    setting->m_autoOpenExport = autoOpen;
    QGAInfoDelegate::GADelegateObject()->OnAutoOpenFolder(autoOpen);
}

void QExportPreferWgt::resetDefault()
{
    QPathPreferWgt::resetDefault();
    // Reading the default from a fresh settings object filled by InitValues does not touch the
    // current one.
    QProjectSetting defaults;
    defaults.InitValues();
    m_autoOpen->setChecked(defaults.m_autoOpenExport);
}

QString QExportPreferWgt::getTagName() const
{
    return tr("Export");
}

int QExportPreferWgt::getWgtHeight() const
{
    return 155;
}

QString* QExportPreferWgt::storedPath() const
{
    QProjectSetting* setting = QProjectSetting::current();
    return setting ? &setting->m_exportOutPath : nullptr;
}

QString QExportPreferWgt::defaultPath() const
{
    QProjectSetting defaults;
    defaults.InitValues();
    return defaults.m_exportOutPath;
}

QString QExportPreferWgt::pathLabelText() const
{
    return tr("Data Export Path:");
}
