/*
 * Builds the left function bar from the kFunctions table: a caption and a picture button per row,
 * plus a home button. Each button carries its function type as a user variant, which
 * setSelectedFunction compares and onBtnFunctionClick turns back into the emitted type.
 * resetControlLocation sizes every caption to one shared font with fitCaptions and spaces the
 * buttons evenly down the bar.
 */
#include "QFunctionVBarWgt.h"

#include "QInitCtrlStyle.h"
#include "QLanguageList.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>

namespace {

struct FunctionRow {
    Wat_Ui::SelectedFunctionType type;
    const char* picture;
};

// Top to bottom.
const FunctionRow kFunctions[] = {
    {Wat_Ui::Function_Transfer, "btn_transfer.png"},
    {Wat_Ui::Function_Backup, "btn_backup.png"},
    {Wat_Ui::Function_Restore, "btn_restore.png"},
    {Wat_Ui::Function_Export, "btn_export.png"},
};

// The captions share one size: the one their language asks for, unless a word
// is wider than the bar ("Wiederherstellen"); then the largest at which every
// word fits. A caption of words ("Copia de seguridad") wraps onto a second line.
void fitCaptions(const std::vector<QLabel*>& captions, int pixelSize, bool bold, int width)
{
    // Shrinking stops at this size even if a word still does not fit.
    const int smallest = 9;
    const auto anyTooWide = [&captions, bold, width](int size) {
        for (QLabel* caption : captions) {
            QFont font = caption->font();
            font.setPixelSize(size);
            font.setBold(bold);
            const QFontMetrics metrics(font);
            // Only single words are measured, since word wrap can break a caption between words
            // but not within one.
            for (const QString& word : caption->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (metrics.horizontalAdvance(word) > width)
                    return true;
            }
        }
        return false;
    };
    // For a 96-pixel bar the limit is 92; a word 110 pixels wide at size 15 lowers the size one
    // step at a time until it measures 92 or less, or the size reaches 9.
    while (pixelSize > smallest && anyTooWide(pixelSize))
        --pixelSize;
    for (QLabel* caption : captions) {
        QInitCtrlStyle::InitFont(caption, pixelSize, bold);
        caption->adjustSize();
    }
}

constexpr int kCaptionMargin = 4;

QString mainWgtPicture(const char* file)
{
    return QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/") + QLatin1String(file));
}

} // namespace

QFunctionVBarWgt::QFunctionVBarWgt(QWidget* parent)
    : QTKWidget(parent), m_btnHome(new QTKBaseButton(this))
{
    setBackgroundImage(mainWgtPicture("bg_vbar.png"), false);
    for (const FunctionRow& row : kFunctions) {
        auto* caption = new QLabel(this);
        QInitCtrlStyle::InitLabel(caption, 15, false);
        QInitCtrlStyle::InitPalette(caption, QColor(255, 255, 255), QPalette::WindowText);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        caption->setWordWrap(true);
        m_captions.push_back(caption);

        auto* button = new QTKBaseButton(this);
        // The type rides on the button so one slot serves all four.
        button->setUserVariant(QVariant(int(row.type)));
        button->setCheckable(false);
        button->setButtonImage(mainWgtPicture(row.picture), true);
        connect(button, &QPushButton::clicked, this, &QFunctionVBarWgt::onBtnFunctionClick);
        m_buttons.push_back(button);
    }
    m_btnHome->setButtonImage(mainWgtPicture("btn_home_bar.png"), true);
    connect(m_btnHome, &QPushButton::clicked, this, &QFunctionVBarWgt::emitClickBtnHome);
    retranslateUi();
}

QString QFunctionVBarWgt::getFunButtonText(Wat_Ui::SelectedFunctionType type)
{
    switch (type) {
    case Wat_Ui::Function_Transfer:
        return QCoreApplication::translate("QFunctionVBarWgt", "Transfer");
    case Wat_Ui::Function_Restore:
        return QCoreApplication::translate("QFunctionVBarWgt", "Restore");
    case Wat_Ui::Function_Backup:
        return QCoreApplication::translate("QFunctionVBarWgt", "Backup");
    case Wat_Ui::Function_Export:
        return QCoreApplication::translate("QFunctionVBarWgt", "Export");
    }
    return QString();
}

void QFunctionVBarWgt::retranslateUi()
{
    for (size_t i = 0; i < m_captions.size(); ++i)
        m_captions[i]->setText(getFunButtonText(kFunctions[i].type));
    m_btnHome->setToolTip(tr("Back to Home"));
    resetControlLocation();
}

void QFunctionVBarWgt::setSelectedFunction(Wat_Ui::SelectedFunctionType type)
{
    for (QTKBaseButton* button : m_buttons) {
        const bool selected = button->getUserVariant().toInt() == type;
        // A button is checkable only while selected, so only that one can show the checked state.
        button->setCheckable(selected);
        button->setChecked(selected);
    }
}

void QFunctionVBarWgt::setBtnHomeHidden(bool hidden)
{
    m_btnHome->setHidden(hidden);
}

void QFunctionVBarWgt::onBtnFunctionClick()
{
    for (QTKBaseButton* button : m_buttons) {
        // Finds which button sent the click by pointer; a sender not in the list emits nothing.
        if (button != sender())
            continue;
        // Has effect only if the button is already checkable, that is, already the selected one.
        button->setChecked(true);
        emit emitSelectedFunction(Wat_Ui::SelectedFunctionType(button->getUserVariant().toInt()));
        return;
    }
}

void QFunctionVBarWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    // Languages of longer captions need the smaller face; the sizes follow
    // the bar's width, which the flow sets after the texts.
    const bool large = QLanguageList::current().shortTexts;
    // Short-text languages get 15 bold, others 12 plain, before fitting to the bar width less the
    // margin.
    fitCaptions(m_captions, large ? 15 : 12, large, width() - kCaptionMargin);
    const int lastRow = height() - 1;
    // Rows share the height below 70 and above the home area: for a 600-pixel bar, (599-145)/4 =
    // 113, so buttons sit at 70, 183, 296 and 409.
    const int step = (lastRow - 145) / int(m_buttons.size());
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        QTKBaseButton* button = m_buttons[i];
        button->move(width() / 2 - button->width() / 2, 70 + int(i) * step);
        const int bottom = button->geometry().bottom();
        // Each caption takes a 40-pixel-high band starting 10 below its button, 2 pixels in from
        // each side.
        m_captions[i]->setGeometry(QRect(QPoint(2, bottom + 10), QPoint(width() - 3, bottom + 49)));
    }
    // The home button sits centred, 20 pixels above the bottom edge.
    m_btnHome->move(width() / 2 - m_btnHome->width() / 2, height() - m_btnHome->height() - 20);
}
