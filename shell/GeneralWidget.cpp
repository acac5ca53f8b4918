/*
 * The General preference page lays out a language list and two switches in fixed rows, filling
 * them from the current project settings. The m_shown fields keep what the page first showed, so
 * saveSetting writes and signals only what differs from them. Picking a language applies it at
 * once through languageChange, while storing it waits for saveSetting. retranslateUi lays the
 * controls out again after each text change, since their sizes follow the text.
 */
#include "GeneralWidget.h"

#include "QInitCtrlStyle.h"
#include "QProjectSetting.h"
#include "QTKCheckBox.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "QTKSDComboBox.h"

#include <QLabel>

namespace {

// Tops of the rows, each row kRowHeight high.
constexpr int kLeft = 40;
constexpr int kRowHeight = 30;
constexpr int kLanguageRow = 60;
constexpr int kUpdateRow = 94;
constexpr int kLogRow = 124;
constexpr int kControlFont = 14;
const QSize kListSize(120, 34);

QString languageList()
{
    return QTKProjectPath::getResourcePath(QStringLiteral("/Language/Language.xml"));
}

// A 34-high list in the row at 60 goes to y 58, since (30 - 34) / 2 is -2.
void centreInRow(QWidget* widget, int x, int row)
{
    widget->move(x, row + (kRowHeight - widget->height()) / 2);
}

QTKCheckBox* makeSwitch(QWidget* parent, const char* name)
{
    auto* box = new QTKCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    QInitCtrlStyle::InitCheckBox2(box);
    QInitCtrlStyle::InitFont(box, kControlFont, false);
    return box;
}

} // namespace

GeneralWidget::GeneralWidget(QWidget* parent)
    : QBasePreferWgt(parent)
    , m_languageLabel(new QLabel(this))
    , m_languageList(new QTKSDComboBox(this))
    , m_autoUpdate(makeSwitch(this, "chkAutoUpdate"))
    , m_logs(makeSwitch(this, "chkEnableLog"))
{
    setObjectName(QStringLiteral("GeneralWidget"));
    addTitleLab(getTagName(), 15);
    InitBtn();
}

void GeneralWidget::InitBtn()
{
    m_languageLabel->setObjectName(QStringLiteral("labLanguage"));
    QInitCtrlStyle::InitLabel(m_languageLabel, kControlFont, false);
    m_languageList->setObjectName(QStringLiteral("cmbLanguage"));
    QInitCtrlStyle::InitSDTKCombox(m_languageList, 123, 30);
    m_languageList->resize(kListSize);
    m_languageList->setBtnMargins(kListSize.width() - 22, -1, 0, 0);
    QInitCtrlStyle::InitFont(m_languageList, kControlFont, false);
    // activated fires only on a user's pick, not on setCurrentIndex, so filling the list here
    // never previews a language.
    connect(m_languageList, QOverload<int>::of(&QComboBox::activated), this, &GeneralWidget::languageChange);
    InitLanguage();

    // Without current settings both switches keep their default of on.
    if (const QProjectSetting* setting = QProjectSetting::current()) {
        m_shownAutoUpdate = setting->m_autoUpdate;
        m_shownLogs = setting->m_showLogs;
    }
    m_autoUpdate->setChecked(m_shownAutoUpdate);
    m_logs->setChecked(m_shownLogs);
    // Last, because it sizes and places the controls after their texts are set.
    retranslateUi();
}

void GeneralWidget::InitLanguage()
{
    const QProjectSetting* setting = QProjectSetting::current();
    const QString stored = setting ? setting->m_displayLanguage : QString();
    m_languageList->addItems(QTKProjectSetting::GetLanguage(languageList()));
    // A stored name missing from the list leaves the first item current and m_shownLanguage at 0,
    // so getChangeLanguage starts false.
    const int index = m_languageList->findText(stored, Qt::MatchExactly);
    if (index >= 0) {
        m_languageList->setCurrentIndex(index);
        m_shownLanguage = index;
    }
}

void GeneralWidget::retranslateUi()
{
    QBasePreferWgt::retranslateUi();
    m_languageLabel->setText(tr("Language:"));
    m_languageLabel->adjustSize();
    m_autoUpdate->setText(tr("Automatically update to the newest version"));
    m_autoUpdate->adjustSize();
    m_logs->setText(tr("Enable Log"));
    m_logs->adjustSize();
    resetControlLocation();
}

void GeneralWidget::resetControlLocation()
{
    QBasePreferWgt::resetControlLocation();
    centreInRow(m_languageLabel, kLeft, kLanguageRow);
    // The list starts 10 pixels right of the label, so the label must be sized before this.
    centreInRow(m_languageList, m_languageLabel->geometry().right() + 10, kLanguageRow);
    centreInRow(m_autoUpdate, kLeft, kUpdateRow);
    centreInRow(m_logs, kLeft, kLogRow);
}

QString GeneralWidget::getTagName() const
{
    return tr("General");
}

int GeneralWidget::getWgtHeight() const
{
    return 165;
}

bool GeneralWidget::getChangeLanguage() const
{
    // Compares with the index shown when the page was built, so a previewed language counts as a
    // change until the page is rebuilt.
    return m_languageList->currentIndex() != m_shownLanguage;
}

// The index is ignored; the current text selects the language file and the language type that is
// sent.
void GeneralWidget::languageChange(int)
{
    const QString name = m_languageList->currentText();
    const LanguageInfo entry = QTKProjectSetting::GetLanguageFile(languageList(), name);
    QTKProjectSetting::setLanguageType(entry.langName);
    emit sendLanguageType(QTKProjectSetting::projectInstance()->getProLangSetting()->getTypeForLangName(name));
}

void GeneralWidget::saveSetting()
{
    QProjectSetting* setting = QProjectSetting::current();
    if (!setting)
        return;
    const bool autoUpdate = m_autoUpdate->isChecked();
    // Each setting is written and signalled only when its control differs from what was first
    // shown.
    if (autoUpdate != m_shownAutoUpdate) {
        setting->m_autoUpdate = autoUpdate;
        emit sendUpdate(autoUpdate);
    }
    if (getChangeLanguage()) {
        // Stored by its shown text, which is what InitLanguage looks it up by.
        setting->m_displayLanguage = m_languageList->currentText();
        emit emitLangugeChangeSet(true);
    }
    const bool logs = m_logs->isChecked();
    if (logs != m_shownLogs) {
        setting->m_showLogs = logs;
        emit emitLogEnable(logs);
    }
}

// Only the controls change; nothing is stored until saveSetting. setCurrentIndex does not fire
// activated, so the first language is previewed by calling languageChange directly. Switch
// defaults come from fresh settings after InitValues.
void GeneralWidget::resetDefault()
{
    m_languageList->setCurrentIndex(0);
    languageChange(0);
    QProjectSetting defaults;
    defaults.InitValues();
    m_autoUpdate->setChecked(defaults.m_autoUpdate);
    m_logs->setChecked(defaults.m_showLogs);
}
