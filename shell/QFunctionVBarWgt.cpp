#include "QFunctionVBarWgt.h"

#include "QInitCtrlStyle.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"

#include <QCoreApplication>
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

// A caption keeps the size its language asks for unless its word is wider
// than the bar ("Wiederherstellen"); then it takes the largest size that fits.
void fitCaption(QLabel* caption, int pixelSize, bool bold, int width)
{
    const int smallest = 9;
    QInitCtrlStyle::InitFont(caption, pixelSize, bold);
    while (pixelSize > smallest && caption->fontMetrics().horizontalAdvance(caption->text()) > width)
        QInitCtrlStyle::InitFont(caption, --pixelSize, bold);
    caption->adjustSize();
}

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
        m_captions.push_back(caption);

        auto* button = new QTKBaseButton(this);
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
    // Longer German, French, Japanese and Spanish captions need the smaller face.
    const int language = QTKProjectSetting::getLanguageType();
    const bool large = language == TK_PRO::LANG_ENGLISH || language == TK_PRO::LANG_CHINESE;
    for (size_t i = 0; i < m_captions.size(); ++i) {
        QLabel* caption = m_captions[i];
        caption->setText(getFunButtonText(kFunctions[i].type));
        fitCaption(caption, large ? 15 : 12, large, width() - 4);
    }
    m_btnHome->setToolTip(tr("Back to Home"));
    resetControlLocation();
}

void QFunctionVBarWgt::setSelectedFunction(Wat_Ui::SelectedFunctionType type)
{
    for (QTKBaseButton* button : m_buttons) {
        const bool selected = button->getUserVariant().toInt() == type;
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
        if (button != sender())
            continue;
        button->setChecked(true);
        emit emitSelectedFunction(Wat_Ui::SelectedFunctionType(button->getUserVariant().toInt()));
        return;
    }
}

void QFunctionVBarWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    const int lastRow = height() - 1;
    const int step = (lastRow - 145) / int(m_buttons.size());
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        QTKBaseButton* button = m_buttons[i];
        button->move(width() / 2 - button->width() / 2, 70 + int(i) * step);
        const int bottom = button->geometry().bottom();
        m_captions[i]->setGeometry(QRect(QPoint(2, bottom + 10), QPoint(width() - 3, bottom + 49)));
    }
    m_btnHome->move(width() / 2 - m_btnHome->width() / 2, height() - m_btnHome->height() - 20);
}
