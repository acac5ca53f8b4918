/*
 * Builds the drop-down list page: four closed combo boxes in normal, chosen, disabled and elided
 * states, next to two pictures of open lists. The open lists are not live widgets. openListPicture
 * builds a combo box in an off-screen host, opens its popup, makes one row current, grabs the
 * popup window into a pixmap and closes it again. The page then shows each pixmap in a label.
 * combo() gives every box the same style, a height of 36 pixels and its position.
 */
#include "ComboBoxGallery.h"

#include "GalleryLabelCheck.h"
#include "GalleryLook.h"
#include "QInitCtrlStyle.h"
#include "QTKSDComboBox.h"
#include "QTKWidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>

namespace {

using namespace GalleryLook;

QStringList languages()
{
    return {QStringLiteral("English"), QStringLiteral("简体中文"), QStringLiteral("Deutsch"),
            QStringLiteral("Français"), QStringLiteral("日本語"), QStringLiteral("Español")};
}

QStringList backups()
{
    QStringList names;
    // Days 1 to 14 produce fourteen long names. They fill the scrolled open list and supply the
    // text that is cut in the closed box.
    for (int day = 1; day <= 14; ++day)
        names << QStringLiteral("WhatsApp backup of Mara's iPhone, %1 March 2024").arg(day);
    return names;
}

QTKSDComboBox* combo(QWidget* parent, const QStringList& items, int width, QPoint at)
{
    auto* box = new QTKSDComboBox(parent);
    QInitCtrlStyle::InitSDTKCombox(box, width, 36);
    box->addItems(items);
    box->move(at);
    return box;
}

// A picture of the open list, with one row under the mouse.
QPixmap openListPicture(const QStringList& items, int width, int current, int hovered, bool separator)
{
    QWidget host;
    // WA_DontShowOnScreen lets the host be shown, which the popup needs before it can open and be
    // grabbed, without a window appearing on screen.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(width + 20, 60);
    QTKSDComboBox* box = combo(&host, items, width, QPoint(10, 10));
    // The separator goes in at index 3, so every later item moves down by one. In the first
    // picture, hovered row 4 is "Français", which sat at index 3 before the insert. The chosen row
    // 2, "Deutsch", is unaffected.
    if (separator)
        box->insertSeparator(3);
    box->setCurrentIndex(current);
    host.show();
    box->showPopup();
    QWidget* popup = box->view()->window();
    // The row is made current only after showPopup, so the open list marks it as the row under the
    // mouse. processEvents then lets the popup paint that state before grab.
    box->view()->setCurrentIndex(box->model()->index(hovered, 0));
    QApplication::processEvents();
    QPixmap shot = popup->grab();
    // The popup is closed before host, and the box with it, goes out of scope at the end of the
    // function.
    box->hidePopup();
    return shot;
}

class ComboBoxPage : public QTKWidget
{
public:
    ComboBoxPage()
        : QTKWidget(nullptr, DrawFixed)
    {
        setWindowTitle(QStringLiteral("Corvane Parlowe drop-down lists"));
        setBackgrounColor(kPage);
        resize(900, 480);

        caption(this, QStringLiteral("Closed"), QPoint(32, 24));
        combo(this, languages(), 220, QPoint(32, 52));
        QTKSDComboBox* chosen = combo(this, languages(), 220, QPoint(32, 104));
        chosen->setCurrentIndex(2);
        QTKSDComboBox* disabled = combo(this, languages(), 220, QPoint(32, 156));
        disabled->setEnabled(false);
        QTKSDComboBox* longest = combo(this, backups(), 220, QPoint(32, 208));
        // Index 4 picks the fifth backup name, which is far too long for a 220-pixel box.
        longest->setCurrentIndex(4);
        // Shows how a text too long is cut: the label check lets it be.
        longest->setProperty(kShowsCutText, true);
        caption(this, QStringLiteral("Normal, chosen, disabled, elided"), QPoint(32, 254));

        caption(this, QStringLiteral("Open, with a separator"), QPoint(300, 24));
        auto* open = new QLabel(this);
        open->setPixmap(openListPicture(languages(), 220, 2, 4, true));
        open->adjustSize();
        open->move(300, 52);

        caption(this, QStringLiteral("Open, fourteen long items"), QPoint(560, 24));
        auto* scrolled = new QLabel(this);
        // The second picture is 300 pixels wide, with row 0 chosen and row 3 hovered, and no
        // separator, so the row numbers are the plain list indices.
        scrolled->setPixmap(openListPicture(backups(), 300, 0, 3, false));
        scrolled->adjustSize();
        scrolled->move(560, 52);
    }
};

} // namespace

QWidget* createComboBoxPage()
{
    return new ComboBoxPage;
}
