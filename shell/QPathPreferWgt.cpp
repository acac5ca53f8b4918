/*
 * Shows one folder preference as a label, a read-only path field and a folder button laid over the
 * field's right end, and holds the chosen folder in m_currentPath until saveSetting writes it into
 * the subclass's stored string. A subclass's constructor calls showStoredPath, which takes the
 * stored value or else the default. The folder dialog, resetDefault and showStoredPath all go
 * through setCurrentPath, so every held path is normalised by formatPath before the field shows
 * it. saveSetting writes and emits emitPathChange only when the held path differs from the
 * normalised stored one.
 */
#include "QPathPreferWgt.h"

#include "QFileUtil.h"
#include "QInitCtrlStyle.h"
#include "QTKBaseButton.h"
#include "QTKLineEdit.h"
#include "QTKProjectPath.h"

#include <QFileDialog>
#include <QLabel>

namespace {

constexpr int kPathLeft = 40;
constexpr int kLabelTop = 60;
constexpr int kPathControlFont = 14;
const QSize kPathFieldSize(340, 36);
constexpr int kButtonRightInset = 2;

// Takes the path by value, so formatPath, which edits its argument in place, changes a copy and
// never the caller's string.
QString normalised(QString path)
{
    QTKProjectPath::formatPath(path);
    return path;
}

} // namespace

QPathPreferWgt::QPathPreferWgt(int fieldTop, QWidget* parent)
    : QBasePreferWgt(parent)
    , m_fieldTop(fieldTop)
    , m_folderButton(new QTKBaseButton(this))
    , m_pathField(new QTKLineEdit(this))
    , m_pathLabel(new QLabel(this))
{
    m_pathLabel->setObjectName(QStringLiteral("labPath"));
    QInitCtrlStyle::InitLabel(m_pathLabel, kPathControlFont, false);
    m_pathField->setObjectName(QStringLiteral("editPath"));
    QInitCtrlStyle::InitLineEdit(m_pathField);
    QInitCtrlStyle::InitFont(m_pathField, kPathControlFont, false);
    m_pathField->setReadOnly(true);
    m_pathField->setFixedSize(kPathFieldSize);
    // The right margin of 42 keeps the text from running under the folder button, which sits
    // inside the field's right end.
    m_pathField->setTextMargins(8, 0, 42, 0);
    m_folderButton->setObjectName(QStringLiteral("btnSelectFolder"));
    m_folderButton->setButtonImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/common/btn_selFolder.png")), true);
    m_folderButton->setFocusPolicy(Qt::NoFocus);
    connect(m_folderButton, &QTKBaseButton::clicked, this, &QPathPreferWgt::OnChangePath);
}

void QPathPreferWgt::showStoredPath()
{
    const QString* stored = storedPath();
    setCurrentPath(stored ? *stored : defaultPath());
}

QString QPathPreferWgt::currentPath() const
{
    return m_currentPath;
}

void QPathPreferWgt::setCurrentPath(QString path)
{
    m_currentPath = normalised(path);
    showPathInField();
}

void QPathPreferWgt::showPathInField()
{
    QInitCtrlStyle::setLineEditPathText(m_pathField, m_currentPath);
}

void QPathPreferWgt::retranslateUi()
{
    QBasePreferWgt::retranslateUi();
    m_pathLabel->setText(pathLabelText());
    m_pathLabel->adjustSize();
    m_folderButton->setToolTip(tr("Select output path"));
    resetControlLocation();
}

void QPathPreferWgt::resetControlLocation()
{
    QBasePreferWgt::resetControlLocation();
    m_pathLabel->move(kPathLeft, kLabelTop);
    m_pathField->move(kPathLeft, m_fieldTop);
    const QRect field = m_pathField->geometry();
    // right() is one less than the right edge, so the +1 puts the button's right edge
    // kButtonRightInset pixels inside the field's: a field at x 40 and 340 wide has right() 379,
    // and a 24-pixel button goes to 379 - 2 - 24 + 1 = 354.
    m_folderButton->move(field.right() - kButtonRightInset - m_folderButton->width() + 1,
                         field.top() + (field.height() - m_folderButton->height()) / 2);
    // Raised so that it draws above the field it overlaps.
    m_folderButton->raise();
    // Shortened for the font the field has now.
    showPathInField();
}

void QPathPreferWgt::saveSetting()
{
    QString* stored = storedPath();
    // Both sides are normalised, so a stored path that differs from the held one only in form
    // counts as unchanged, and nothing is written or emitted.
    if (!stored || normalised(*stored) == m_currentPath)
        return;
    *stored = m_currentPath;
    emit emitPathChange();
}

void QPathPreferWgt::resetDefault()
{
    setCurrentPath(defaultPath());
}

void QPathPreferWgt::OnChangePath()
{
    const QString picked = QFileDialog::getExistingDirectory(
        this, tr("Save to"), QFileUtil::nearestExistingFolder(m_currentPath), QFileDialog::ShowDirsOnly);
    // An empty result means the dialog was cancelled, and the current path stays.
    if (picked.isEmpty())
        return;
    setCurrentPath(picked);
}
