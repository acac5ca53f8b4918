/*
 * Builds the preferences dialog: a standard dialog with equal grid corners and a close button, a
 * vertical scroll area that stacks the pages given to addPreferWgt, and Reset, Cancel and OK along
 * the bottom. OK calls saveSetting on each page in the order added and then accepts. Cancel and
 * the close button only close, so changes held on the pages are not stored. Reset asks first and
 * then calls resetDefault on each page. setLanguge loads the translation table once, installs it
 * for the whole application, then retranslates and lays out the dialog again.
 */
#include "QPreferencesDlg.h"

#include "QBasePreferWgt.h"
#include "QInitCtrlStyle.h"
#include "QTKBaseButton.h"
#include "QTKMessageBoxEx.h"
#include "QTKProjectPath.h"
#include "QTKScrollAreaWgt.h"
#include "QTKTranslator.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollArea>

namespace {

constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 30;
constexpr int kButtonTextMargin = 8;
constexpr int kSideInset = 28;
constexpr int kButtonGap = 20;
constexpr int kButtonBand = 70;
constexpr int kBottomRoom = 78;
constexpr int kScrollInset = 8;
constexpr int kScrollTop = 30;
constexpr int kPreferencesGridCorner = 65;

// Names the button for style sheets, styles it with the given helper and gives it the base size
// that retranslateUi may widen later.
QTKBaseButton* makeButton(QWidget* parent, const char* name, void (*style)(void*))
{
    auto* button = new QTKBaseButton(parent);
    button->setObjectName(QLatin1String(name));
    style(button);
    // Not fixed: the width follows the text of the language shown.
    button->resize(kButtonWidth, kButtonHeight);
    return button;
}

} // namespace

QPreferencesDlg::QPreferencesDlg(QWidget* parent)
    : QTKStandardDialog(parent)
    , m_resetButton(makeButton(this, "btnReset", &QInitCtrlStyle::InitLightButton))
    , m_cancelButton(makeButton(this, "btnCancel", &QInitCtrlStyle::InitLightButton))
    , m_okButton(makeButton(this, "btnOk", &QInitCtrlStyle::InitDarkButton))
    , m_scrollArea(new QTKScrollAreaWgt(QTKScrollAreaWgt::VerticalAtStart, this))
{
    setObjectName(QStringLiteral("QPreferencesDlg"));
    QInitCtrlStyle::InitBg(this);
    const rectSize corner{kPreferencesGridCorner, kPreferencesGridCorner};
    setGridViewInfo(corner, corner, corner, corner);
    addCloseBtn(QTKProjectPath::getResourcePath(QStringLiteral("/image/btn_close.png")), true);
    setLogoImage(QString());
    setStretchPolicy(StretchNone);
    m_scrollArea->setObjectName(QStringLiteral("preferPages"));
    m_scrollArea->setScrollAreaColor(Qt::white);

    connect(closeButton(), &QTKBaseButton::clicked, this, &QDialog::close);
    connect(m_cancelButton, &QTKBaseButton::clicked, this, &QDialog::close);
    connect(m_okButton, &QTKBaseButton::clicked, this, &QPreferencesDlg::OnBtnOk);
    connect(m_resetButton, &QTKBaseButton::clicked, this, &QPreferencesDlg::OnBtnResetAll);
    // Called last, once all three buttons and the scroll area exist, since it sets their texts and
    // widths.
    retranslateUi();
}

QPreferencesDlg::~QPreferencesDlg()
{
    // The pages go with the scroll area; the translator leaves the application as it goes.
    delete m_translator;
}

// Pages are kept in m_pages as well as in the scroll area, so that OK, Reset and retranslation
// reach each of them in the order added.
void QPreferencesDlg::addPreferWgt(QBasePreferWgt* page, const QString&)
{
    m_scrollArea->addItemWgt(page);
    m_pages.append(page);
}

void QPreferencesDlg::addFinishWgt()
{
}

void QPreferencesDlg::retranslateUi()
{
    setDlgTitle(tr("Preferences"));
    for (QBasePreferWgt* page : qAsConst(m_pages))
        page->retranslateUi();
    const QList<QPair<QTKBaseButton*, QString>> buttons = {
        {m_okButton, tr("OK")}, {m_cancelButton, tr("Cancel")}, {m_resetButton, tr("Reset")}};
    for (const auto& button : buttons) {
        button.first->setText(button.second);
        // The width is worked out again from each translation, so the button positions in
        // resetControlLocation have to be set again after this.
        QInitCtrlStyle::InitButtonWidth(button.first, button.second, kButtonWidth, kButtonTextMargin);
    }
    update();
}

void QPreferencesDlg::resetControlLocation()
{
    QTKStandardDialog::resetControlLocation();
    // Centres the 30-pixel buttons in the 70-pixel band that starts kBottomRoom above the bottom:
    // for a 580-high dialog the top is 580 - 78 + 20 = 522.
    const int buttonTop = height() - kBottomRoom + (kButtonBand - kButtonHeight) / 2;
    m_okButton->move(width() - kSideInset - m_okButton->width(), buttonTop);
    // OK is anchored to the right edge and Cancel is placed left of it, so the two stay kButtonGap
    // apart whatever widths the translation gave them; Reset stays at the left.
    m_cancelButton->move(m_okButton->x() - kButtonGap - m_cancelButton->width(), buttonTop);
    m_resetButton->move(kSideInset, buttonTop);
    // The scroll area runs from (8, 30) to one pixel inside the right inset and down to just above
    // the button room; the corners of a QRect built from two points are inclusive.
    m_scrollArea->setGeometry(QRect(QPoint(kScrollInset, kScrollTop), QPoint(width() - kScrollInset - 1, height() - kBottomRoom - 1)));
}

void QPreferencesDlg::OnBtnOk()
{
    for (QBasePreferWgt* page : qAsConst(m_pages))
        page->saveSetting();
    // Every page's saveSetting runs before accept, so a page signal such as a path change is
    // emitted while the dialog is still open.
    accept();
}

void QPreferencesDlg::OnBtnResetAll()
{
    QTKMessageBoxEx box(this);
    box.setMessageIcon(QTKMessageBox::Help);
    box.setMessage(tr("Are you sure to reset all the settings to default?"));
    box.showOKAndCancelButton();
    box.getButtonCancel()->setText(tr("No"));
    box.getButtonOK()->setText(tr("Yes"));
    // Any result but OK, closing the box included, leaves every page as it is.
    if (box.exec() != QMessageBox::Ok)
        return;
    for (QBasePreferWgt* page : qAsConst(m_pages))
        page->resetDefault();
}

void QPreferencesDlg::setLanguge(TK_PRO::LanguageType type)
{
    const QString table = QTKProjectPath::getResourcePath(QStringLiteral("/Language/Translate.xml"));
    // Without the table the language stays as it is and nothing is retranslated.
    if (!QFile::exists(table))
        return;
    // The translator is created and installed only once; later calls only switch its language.
    if (!m_translator) {
        m_translator = new QTKTranslator;
        m_translator->loadFile(table);
        QCoreApplication::installTranslator(m_translator);
    }
    m_translator->setCurLanguage(type);
    retranslateUi();
    // Layout comes after retranslation because the translated texts change the button widths.
    resetControlLocation();
}

void QPreferencesDlg::keyPressEvent(QKeyEvent* event)
{
    // Both keys are swallowed here, before the dialog's own key handling could press a default
    // button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QTKStandardDialog::keyPressEvent(event);
}
