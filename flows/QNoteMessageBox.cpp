/*
 * Builds a fixed-width confirmation dialog with a rich-text message label and a note label, and
 * sizes it from their texts. setMessage and setNote keep a plain-text copy of each text beside the
 * rich label. refreshSize measures those copies wrapped at the text width, resizes both labels and
 * the dialog, then lays the controls out through resetControlLocation. hiddenTopWgt moves the
 * labels and changes the dialog height by 12 pixels. showOnlyButton leaves one bottom button
 * visible, and resetControlLocation centres whichever buttons remain.
 */
#include "QNoteMessageBox.h"

#include "QInitCtrlStyle.h"
#include "QRichTextName.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>

namespace {

// Both labels wrap at this width and are resized to it, and wrappedHeight measures against the
// same width, so the measured height fits the laid-out label.
const int kNoteTextWidth = 250;

QLabel* makeLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QInitCtrlStyle::InitLabel(label, 14, false);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

// The colour style is passed as a function so the dark affirm button and the light cancel button
// share the same font and 30-pixel height.
void styleButton(QTKBaseButton* button, void (*style)(void*), int width)
{
    style(button);
    QInitCtrlStyle::InitFont(button, 14, false);
    button->setFixedSize(width, 30);
}

int wrappedHeight(const QLabel* label, const QString& plain)
{
    // Measures the plain copy rather than the label's HTML, so tags are not counted as text; the
    // 100000 height only leaves room to wrap, and 8 pixels are added on top.
    return QFontMetrics(label->font()).boundingRect(QRect(0, 0, kNoteTextWidth, 100000), Qt::TextWordWrap, plain).height() + 8;
}

} // namespace

// Both labels are made in the initializer list so they exist before refreshSize runs at the end of
// the constructor.
QNoteMessageBox::QNoteMessageBox(QWidget* parent)
    : QTKStandardDialog(parent), m_message(makeLabel(this)), m_note(makeLabel(this))
{
    QInitCtrlStyle::InitDlg(this);
    QInitCtrlStyle::InitBg(this);
    setFixedWidth(316);
    setLogoImage(QString());
    // This policy creates the two bottom buttons that getPolicyBtn returns below.
    setButtonPolicy(PolicyCancelAffirm);
    styleButton(getPolicyBtn(PolicyAffirm), &QInitCtrlStyle::InitDarkButton, 100);
    styleButton(getPolicyBtn(PolicyCancel), &QInitCtrlStyle::InitLightButton, 100);
    addCloseBtn(QTKProjectPath::getResourcePath("/image/btn_close.png"), true);
    // Only the affirm button calls accept; cancel and the close button just close the dialog.
    connect(getPolicyBtn(PolicyAffirm), &QPushButton::clicked, this, &QDialog::accept);
    connect(getPolicyBtn(PolicyCancel), &QPushButton::clicked, this, &QDialog::close);
    connect(closeButton(), &QPushButton::clicked, this, &QDialog::close);
    m_message->setTextFormat(Qt::RichText);
    m_note->setTextFormat(Qt::RichText);
    // The note's links are passed on as emitLinkNote with the link target, so the caller decides
    // what a click does.
    connect(m_note, &QLabel::linkActivated, this, &QNoteMessageBox::emitLinkNote);
    refreshSize();
}

void QNoteMessageBox::setMessage(QString text)
{
    // The plain copy is what refreshSize measures; the label itself keeps the rich text.
    QTextDocument document;
    document.setHtml(text);
    m_plainMessage = document.toPlainText();
    m_message->setText(text);
    refreshSize();
}

void QNoteMessageBox::setNote(QString text)
{
    // The accented orange "Note:" prefix is part of the plain copy too, so the measured height
    // covers it.
    const QString note = QStringLiteral("%1 %2").arg(QRichTextName::accent(tr("Note:"), QColor(255, 82, 9)), text);
    QTextDocument document;
    document.setHtml(note);
    m_plainNote = document.toPlainText();
    m_note->setText(note);
    refreshSize();
}

void QNoteMessageBox::showOnlyButton(QTKStandardDialog::bottomBtnPolicy policy)
{
    // A policy with no button leaves every button as it was.
    QTKBaseButton* kept = getPolicyBtn(policy);
    if (!kept)
        return;
    // The kept button is widened to 200 pixels, double the pair's 100, and resetControlLocation
    // then centres it on its own.
    kept->setFixedWidth(200);
    QInitCtrlStyle::InitFont(kept, 14, false);
    for (QTKBaseButton* button : bottomButtons())
        button->setVisible(button == kept);
    resetControlLocation();
}

void QNoteMessageBox::hiddenTopWgt(bool hide)
{
    closeButton()->setHidden(hide);
    // The flag moves the labels up by 12 pixels and, through refreshSize, makes the dialog 12
    // pixels shorter.
    m_topShown = !hide;
    refreshSize();
}

int QNoteMessageBox::getTopDlgHeight() const
{
    // The same 12-pixel difference as the label offsets: 30 with the top shown, 18 without.
    return m_topShown ? 30 : 18;
}

void QNoteMessageBox::refreshSize()
{
    const int messageHeight = wrappedHeight(m_message, m_plainMessage);
    const int noteHeight = wrappedHeight(m_note, m_plainNote);
    m_message->resize(kNoteTextWidth, messageHeight);
    m_note->resize(kNoteTextWidth, noteHeight);
    // The height is both texts plus fixed room for the top, the gaps and the buttons: a 40-pixel
    // message and a 24-pixel note with the top shown give 40 + 24 + 142 = 206.
    resize(320, messageHeight + noteHeight + (m_topShown ? 142 : 130));
    resetControlLocation();
}

void QNoteMessageBox::resetControlLocation()
{
    QTKStandardDialog::resetControlLocation();
    m_message->move(35, m_topShown ? 50 : 38);
    // geometry().bottom() is the message's last pixel row, so + 1 reaches the row below it, and
    // the note starts 12 pixels lower.
    m_note->move(35, m_message->geometry().bottom() + 1 + 12);

    QTKBaseButton* cancel = getPolicyBtn(PolicyCancel);
    QTKBaseButton* affirm = getPolicyBtn(PolicyAffirm);
    if (!cancel || !affirm)
        return;
    // Both buttons sit 67 pixels above the dialog's bottom edge.
    const int y = height() - 67;
    const int middle = width() / 2;
    if (!cancel->isHidden() && !affirm->isHidden()) {
        // With both buttons shown they flank the centre: at width 316 the middle is 158, so a
        // 100-wide cancel goes to x 47 and affirm to x 168.
        cancel->move(middle - 11 - cancel->width(), y);
        affirm->move(middle + 10, y);
        return;
    }
    // With one button shown it is centred; with none shown, nothing moves.
    for (QTKBaseButton* button : {cancel, affirm})
        if (!button->isHidden())
            button->move(middle - button->width() / 2, y);
}
