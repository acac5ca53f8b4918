/*
 * Builds the home page that offers one button per chat app and turns a click back into that app's
 * value. The constructor takes the set of apps from the project type's bit mask, creates and
 * styles a button for each, and then calls retranslateUi, which sets the title texts and runs the
 * layout. Buttons live in m_appButtons keyed by app value, so both the row layout and the click
 * lookup walk them in ascending key order, not in kApps order. Project_AllApps and
 * Project_WhatsApp each have their own picture style and placement; Project_Line buttons get
 * neither, and titles are shown only for Project_WhatsApp.
 */
#include "QHomeWidget.h"

#include "QAppNaming.h"
#include "QInitCtrlStyle.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

#include <QLabel>

#include <functional>

namespace {

// Shared by both labels and by the first three button text states; the fourth state is white.
const QColor kTextColour(57, 57, 57);
const Qt::Alignment kTopCentred = Qt::AlignHCenter | Qt::AlignTop;

// The app buttons in their order of creation.
const Wat_Ui::RecoveryAppType kApps[] = {Wat_Ui::WhatsApp, Wat_Ui::WhatsAppBusiness, Wat_Ui::Kik, Wat_Ui::Line,
                                         Wat_Ui::Viber};

// The returned bits are tested against each RecoveryAppType with &. -1 has every bit set, so every
// app in kApps passes; any type not listed gives 0 and no buttons at all.
int appMask(Wat_Ui::TransferProjectType type)
{
    switch (type) {
    case Wat_Ui::Project_WhatsApp:
        return Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness;
    case Wat_Ui::Project_Line:
        return Wat_Ui::Line;
    case Wat_Ui::Project_AllApps:
        return -1;
    }
    return 0;
}

QString mainWgtPicture(const QString& file)
{
    // Every picture of this page is found under image/MainWgt of the resource path.
    return QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/") + file);
}

// "WhatsApp Business" -> btn_WhatsApp_Business.png
QString appPicture(const QString& caption)
{
    // The caption is trimmed first so that outer blanks do not turn into leading or trailing
    // underscores.
    return mainWgtPicture(QStringLiteral("btn_") + caption.trimmed().replace(QLatin1Char(' '), QLatin1Char('_'))
                          + QStringLiteral(".png"));
}

} // namespace

// Labels are styled before the buttons are made, and retranslateUi comes last because it also lays
// out the buttons that must exist by then.
QHomeWidget::QHomeWidget(Wat_Ui::TransferProjectType type, QWidget* parent)
    : QTKWidget(parent, DrawFixed), m_title(new QLabel(this)), m_subTitle(new QLabel(this)), m_projectType(type)
{
    setBackgrounColor(Qt::transparent);
    QInitCtrlStyle::InitLabel(m_title, 28, true);
    QInitCtrlStyle::InitLabel(m_subTitle, 15, false);
    for (QLabel* label : {m_title, m_subTitle}) {
        QInitCtrlStyle::InitPalette(label, kTextColour, QPalette::WindowText);
        label->setAlignment(kTopCentred);
    }

    // For example, Project_WhatsApp gives WhatsApp | WhatsAppBusiness, so only two of the five
    // apps in kApps get a button.
    const int mask = appMask(type);
    for (Wat_Ui::RecoveryAppType app : kApps) {
        if (mask & app)
            addAppButton(app);
    }

    // Only the button-row layout places the titles; the other layouts would leave them unplaced,
    // so they are hidden there.
    const bool titled = type == Wat_Ui::Project_WhatsApp;
    m_title->setVisible(titled);
    m_subTitle->setVisible(titled);
    retranslateUi();
}

// The caption from appTypeName is both the visible text and the name of the app's picture through
// appPicture.
void QHomeWidget::addAppButton(Wat_Ui::RecoveryAppType app)
{
    auto* button = new QTKBaseButton(this);
    m_appButtons.insert(app, button);
    QInitCtrlStyle::InitFont(button, 24, true);
    button->setTextColor(kTextColour, kTextColour, kTextColour, QColor(255, 255, 255));
    const QString caption = appTypeName(app);
    button->setText(caption);

    switch (m_projectType) {
    case Wat_Ui::Project_AllApps: {
        // The two WhatsApp cards use the big frame; the app's own picture becomes the icon inside
        // the frame.
        const bool large = app == Wat_Ui::WhatsApp || app == Wat_Ui::WhatsAppBusiness;
        button->setButtonImage(mainWgtPicture(large ? QStringLiteral("btn_app_big.png") : QStringLiteral("btn_app.png")),
                               true);
        button->setIconRect(QRect(-1, 38, 0, 0));
        button->setAlignment(kTopCentred);
        // The text band runs from y 172 to 231 across the button's width as it stands after its
        // frame picture is set.
        button->setTextRect(QRect(QPoint(0, 172), QPoint(button->width() - 1, 231)));
        button->setBtnIcon(appPicture(caption));
        break;
    }
    case Wat_Ui::Project_WhatsApp:
        button->setAlignment(kTopCentred);
        button->setButtonImage(appPicture(caption), true);
        break;
    case Wat_Ui::Project_Line:
        break;
    }
    // Every button shares this one slot, which tells them apart by sender().
    connect(button, &QTKBaseButton::clicked, this, &QHomeWidget::onClickButton);
}

void QHomeWidget::retranslateUi()
{
    m_title->setText(tr("Please Select A Social App"));
    m_subTitle->setText(tr("Transfer, back up, restore, and export data from a social app."));
    m_title->adjustSize();
    m_subTitle->adjustSize();
    // Relays out after the new texts so the page matches them.
    resetControlLocation();
}

void QHomeWidget::onClickButton()
{
    // Finds the map key of the clicked button by comparing each stored pointer with sender().
    for (auto it = m_appButtons.cbegin(); it != m_appButtons.cend(); ++it) {
        if (it.value() == sender()) {
            emit emitSelectedApp(Wat_Ui::RecoveryAppType(it.key()));
            return;
        }
    }
    // With no matching sender, app 0 is emitted; the main widget then records no app page change
    // for it.
    emit emitSelectedApp(Wat_Ui::RecoveryAppType(0));
}

void QHomeWidget::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    // Project_Line has no layout of its own here, so its button stays where it was created.
    if (m_projectType == Wat_Ui::Project_AllApps)
        placeFramedButtons();
    else if (m_projectType == Wat_Ui::Project_WhatsApp)
        placeButtonRow();
}

// Two large cards on top, three below.
void QHomeWidget::placeFramedButtons()
{
    // The side margin in pixels of the left and right columns.
    constexpr int kSide = 55;
    auto leftAt = [](QTKBaseButton*) { return kSide; };
    auto centred = [this](QTKBaseButton* button) { return width() / 2 - button->width() / 2; };
    auto rightAt = [this](QTKBaseButton* button) { return width() - button->width() - kSide; };
    QTKBaseButton* line = m_appButtons.value(Wat_Ui::Line);
    // All three lower cards take their y from the Line button: for a height of 600 and a Line
    // height of 200 the row sits at 340, 60 px above the bottom.
    const int lowerY = line ? height() - line->height() - 60 : 0;
    const struct {
        Wat_Ui::RecoveryAppType app;
        std::function<int(QTKBaseButton*)> x;
        int y;
    } places[] = {
        {Wat_Ui::WhatsApp, leftAt, 72},  {Wat_Ui::WhatsAppBusiness, rightAt, 72}, {Wat_Ui::Line, leftAt, lowerY},
        {Wat_Ui::Kik, centred, lowerY}, {Wat_Ui::Viber, rightAt, lowerY},
    };
    // An app without a button is skipped, since value() gives a null pointer for a missing key.
    for (const auto& spot : places) {
        if (QTKBaseButton* button = m_appButtons.value(spot.app))
            button->move(spot.x(button), spot.y);
    }
}

// The titles above one centred row of app pictures.
void QHomeWidget::placeButtonRow()
{
    const int lastColumn = width() - 1;
    const int lastRow = height() - 1;
    // With a height of 600, lastRow is 599 and top is 73, so the title spans y 62 to 111 and the
    // subtitle y 111 to 174.
    const int top = (lastRow - 453) / 2;
    m_title->setGeometry(QRect(QPoint(20, top - 11), QPoint(lastColumn - 20, top + 38)));
    m_subTitle->setGeometry(QRect(QPoint(20, m_title->geometry().bottom()),
                                  QPoint(lastColumn - 20, m_title->geometry().top() + 112)));

    int total = 0;
    for (const QTKBaseButton* button : m_appButtons)
        total += button->width();
    const int count = m_appButtons.size();
    // Centres the row with 20 px gaps: width 800 and two 200 px buttons give x = (799 - 40 - 400 +
    // 21) / 2 = 190, so the buttons sit at 190 and 410, leaving 190 px on each side.
    int x = (lastColumn - 20 * count - total + 21) / 2;
    // With a height of 600 this gives (599 - 339) / 2 + 46 = 176.
    const int y = (lastRow - 339) / 2 + 46;
    for (QTKBaseButton* button : m_appButtons) {
        button->move(x, y);
        button->setTextRect(QRect(0, button->height() / 2 + 45, 0, 0));
        // The next button starts 20 px past this one's right edge.
        x = button->geometry().right() + 1 + 20;
    }
}
