// The control gallery: each control of the kit in the product's look, for
// people to look at. Later controls add a section here.
//
//   parlowe_gallery [--page NAME] [--language CODE] [--screenshot out.png [--from-screen]]
//   parlowe_gallery --page NAME --language CODE --check-labels
//   parlowe_gallery --list
//
// `--list` names the pages; the languages are those of the language list.

#include "BackupGallery.h"
#include "BackupListGallery.h"
#include "BrowserGallery.h"
#include "CategoryViewsGallery.h"
#include "ExportGallery.h"
#include "ComboBoxGallery.h"
#include "DelegatesGallery.h"
#include "BackupFileFlowsGallery.h"
#include "FlowPagesGallery.h"
#include "GalleryLabelCheck.h"
#include "GalleryPages.h"
#include "PlayerGallery.h"
#include "GalleryLook.h"
#include "InputsGallery.h"
#include "MessageBoxGallery.h"
#include "MessageViewerGallery.h"
#include "PreviewGallery.h"
#include "PromptsGallery.h"
#include "ShellGallery.h"
#include "TransferGallery.h"
#include "ViewsGallery.h"
#include "QInitCtrlStyle.h"
#include "QTKTranslucentFallback.h"
#include "QInitProject.h"
#include "QLanguageList.h"
#include "QProjectConfig.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTKProjectPath.h"
#include "QTKStandardDialog.h"
#include "QTKWidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDirIterator>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace GalleryLook;

namespace {

void darkButton(QTKBaseButton& button) { QInitCtrlStyle::InitDarkButton(&button); }
void lightButton(QTKBaseButton& button) { QInitCtrlStyle::InitLightButton(&button); }

// The button is sized to its text but is never narrower than minimumWidth.
void fitButton(QTKBaseButton& button, const QString& text, int minimumWidth)
{
    QInitCtrlStyle::InitButtonWidth(&button, text, minimumWidth, 20);
}

// A dialog as the program shows them: title, message, Cancel and an action.
class SampleDialog : public QTKStandardDialog
{
public:
    explicit SampleDialog(QWidget* parent = nullptr)
        : QTKStandardDialog(parent)
    {
        // The dialog is frameless and translucent, and the transparent margins come from the
        // project configuration, so the background picture's shadow border is drawn outside the
        // visible card.
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setBackgroundImage(picture("/image/common/bg_common.png"), false);
        const QMargins margins = QProjectConfig::getProjectConfig()->getTransparentMargins();
        setTransparentW(margins.left(), margins.top(), margins.right(), margins.bottom());
        const rectSize corner{58, 58};
        // The same 58 by 58 size is given for all four corners of the background picture.
        setGridViewInfo(corner, corner, corner, corner);
        setMoveTopHeight(30);
        QInitCtrlStyle::InitFont(this, 15, true);
        QInitCtrlStyle::InitPalette(this, kText, QPalette::WindowText);
        // The title is placed 16 pixels below the top transparent margin and is 24 pixels high.
        setTitleRect(QRect(0, margins.top() + 16, 0, 24));
        setAlignment(Qt::AlignCenter);
        resize(440, 200);

        addCloseBtn(picture("/image/btn_close.png"), true);
        // The message label starts empty; its text is set in retranslateUi.
        m_message = caption(this, QString(), 14, kText, QPoint());
        m_message->setWordWrap(true);
        m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setButtonPolicy(PolicyCancelAffirm);
        lightButton(*getPolicyBtn(PolicyCancel));
        connect(closeButton(), &QTKBaseButton::clicked, this, &QDialog::reject);
        connect(getPolicyBtn(PolicyCancel), &QTKBaseButton::clicked, this, &QDialog::reject);
        connect(getPolicyBtn(PolicyAffirm), &QTKBaseButton::clicked, this, &QDialog::accept);
        // Texts, button widths and the layout are all set once here, before the first show; later
        // language changes run the same path again.
        retranslateUi();
    }

    void retranslateUi() override
    {
        setDlgTitle(tr("Delete this backup?"));
        m_message->setText(tr("The backup of WhatsApp made on 12 March 2024 will be removed from this computer. "
                              "Chats already exported stay where they are."));
        fitButton(*getPolicyBtn(PolicyCancel), tr("Cancel"), 110);
        fitButton(*getPolicyBtn(PolicyAffirm), tr("Delete"), 110);
        // Buttons resized for new text need their positions worked out again.
        resetControlLocation();
    }

    void resetControlLocation() override
    {
        QTKStandardDialog::resetControlLocation();
        // Until the label exists, as during the constructor's earlier calls, only the base layout
        // runs.
        if (!m_message)
            return;
        const QMargins margins = QProjectConfig::getProjectConfig()->getTransparentMargins();
        const int side = margins.left() + 36;
        // The label is inset 36 pixels past the left margin on both sides. With a left margin of
        // 20, side is 56, and the label is 440−112 = 328 wide and 60 high, starting 54 pixels
        // below the top margin.
        m_message->setGeometry(side, margins.top() + 54, width() - 2 * side, 60);
    }

private:
    QLabel* m_message = nullptr;
};

// Every control of the kit on one page.
class ControlsPage : public QTKWidget
{
public:
    ControlsPage()
        : QTKWidget(nullptr, DrawFixed)
    {
        setWindowTitle(QStringLiteral("Corvane Parlowe controls"));
        setBackgrounColor(kPage);
        resize(720, 420);

        // y is the running top of the next row; each section caption moves it down 26 pixels, and
        // each row adds its own height.
        int y = 24;
        section(QStringLiteral("Buttons"), y);
        auto* dark = new QTKBaseButton(this);
        darkButton(*dark);
        fitButton(*dark, QStringLiteral("Back up now"), 130);
        dark->move(32, y);
        auto* light = new QTKBaseButton(this);
        lightButton(*light);
        fitButton(*light, QStringLiteral("Cancel"), 110);
        // Each button starts 17 pixels to the right of the previous button's right edge.
        light->move(dark->geometry().right() + 17, y);
        auto* disabled = new QTKBaseButton(this);
        darkButton(*disabled);
        fitButton(*disabled, QStringLiteral("Unavailable"), 130);
        disabled->setEnabled(false);
        disabled->move(light->geometry().right() + 17, y);
        auto* counted = new QTKBaseButton(this);
        darkButton(*counted);
        fitButton(*counted, QStringLiteral("Messages"), 130);
        counted->setTagRect(QRect(-1, -1, 20, 20));
        // The counted button's count is raised by 128 calls, one per loop pass.
        for (int i = 0; i < 128; ++i)
            counted->addItemCount();
        counted->move(disabled->geometry().right() + 17, y);

        y += 70;
        section(QStringLiteral("Title buttons"), y);
        int x = 32;
        // The title-button pictures are placed 28 pixels apart.
        for (const char* name : {"btn_close", "btn_min", "btn_max", "btn_restore", "btn_menu"}) {
            auto* button = new QTKBaseButton(this);
            button->setButtonImage(picture(QStringLiteral("/image/%1.png").arg(name)), true);
            button->move(x, y + 10);
            x += 28;
        }

        y += 60;
        section(QStringLiteral("States of a picture strip (normal, hover, pressed, disabled)"), y);
        x = 32;
        // Each button is fixed at one state from 0 to 3, in the order the caption names them.
        for (int state = 0; state < 4; ++state) {
            auto* button = new QTKBaseButton(this);
            darkButton(*button);
            fitButton(*button, QStringLiteral("Export"), 110);
            button->setStaticState(true);
            button->setBtnState(state);
            button->move(x, y);
            x += 126;
        }

        y += 70;
        section(QStringLiteral("Pictures"), y);
        x = 32;
        for (const char* path : {"/image/common/btn_check.png", "/image/common/btn_uncheck.png",
                                 "/image/common/btn_partially.png", "/pic/warning.png", "/pic/Success.png",
                                 "/pic/error.png", "/pic/help.png"}) {
            QPixmap pixmap(picture(path));
            // A ratio of 2.0 shows each picture at half its pixel size.
            pixmap.setDevicePixelRatio(2.0);
            auto* shown = new QLabel(this);
            shown->setPixmap(pixmap);
            shown->adjustSize();
            shown->move(x, y + 4);
            x += shown->width() + 20;
        }
    }

private:
    void section(const QString& title, int& y)
    {
        caption(this, title, QPoint(32, y));
        y += 26;
    }
};

// Every picture of the resource folder at its displayed size, with its path.
class PicturesPage : public QTKWidget
{
public:
    PicturesPage()
        : QTKWidget(nullptr, DrawFixed)
    {
        setWindowTitle(QStringLiteral("Corvane Parlowe pictures"));
        setBackgrounColor(kPage);
        const QString root = QTKProjectPath::getResourcePath();
        QStringList paths;
        // All PNG files are found recursively and then sorted, so the grid order is the same on
        // every run.
        QDirIterator it(root, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        paths.sort();

        const int columnWidth = 170;
        const int columns = 6;
        // The largest logical size a picture may take in a cell is 154 by 120.
        const QSize largest(columnWidth - 16, 120);
        int x = 16;
        int y = 16;
        int rowHeight = 0;
        for (const QString& path : qAsConst(paths)) {
            // Large backgrounds are shown smaller, so that every cell keeps its own column.
            QPixmap pixmap(path);
            pixmap.setDevicePixelRatio(2.0);
            // The limits are doubled because of the 2.0 ratio. A 400×200 picture is 200×100
            // logical, too wide, so it is scaled to fit 308×240, giving 308×154 pixels, which is
            // 154×77 logical. The ratio is set again after scaling.
            if (pixmap.width() > 2 * largest.width() || pixmap.height() > 2 * largest.height()) {
                pixmap = pixmap.scaled(2 * largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                pixmap.setDevicePixelRatio(2.0);
            }
            auto* shown = new QLabel(this);
            shown->setPixmap(pixmap);
            shown->adjustSize();
            shown->move(x, y);
            // The resource root is cut from the front of the path, leaving the path relative to
            // it.
            const QString relative = path.mid(root.size());
            QLabel* name = caption(this, relative, 10, kCaption, QPoint());
            // Long paths are shortened in the middle to fit within 158 pixels; the full path goes
            // in the tooltip.
            name->setText(name->fontMetrics().elidedText(relative, Qt::ElideMiddle, columnWidth - 12));
            name->setToolTip(relative);
            name->adjustSize();
            name->move(x, y + shown->height() + 4);
            // Each row is as tall as its tallest picture plus 26 pixels for the name.
            rowHeight = qMax(rowHeight, shown->height() + 26);
            x += columnWidth;
            // Wrapping happens after six cells: x starts at 16, and after the sixth cell it
            // reaches 1036, which is at least 1020.
            if (x >= columns * columnWidth) {
                x = 16;
                y += rowHeight;
                rowHeight = 0;
            }
        }
        // The page is 1036 wide and tall enough for a partly filled last row. With no pictures at
        // all it is 1036×32.
        resize(columns * columnWidth + 16, y + rowHeight + 16);
    }
};

// Draws a window with its transparent border on a plain backdrop, as a desktop would show it.
// From the screen: the whole screen as the display shows it, menus and
// dialogs included (black where a translucent window has no compositing
// manager behind it); otherwise the window's own drawing.
QImage screenshotOf(QWidget& window, bool fromScreen)
{
    const QPixmap grabbed = fromScreen ? window.screen()->grabWindow(0) : window.grab();
    const qreal ratio = grabbed.devicePixelRatio();
    // The canvas adds a 24-pixel border on every side in logical units, scaled by the ratio. At
    // ratio 2, a 2000×1200 grab gives a 2096×1296 canvas.
    QImage shot(grabbed.size() + QSize(48, 48) * ratio, QImage::Format_ARGB32);
    shot.setDevicePixelRatio(ratio);
    shot.fill(QColor(236, 238, 242));
    QPainter painter(&shot);
    painter.drawPixmap(24, 24, grabbed);
    // Pop-ups the page opened (menus, calendars) show over it where they stand.
    for (QWidget* popup : window.findChildren<QWidget*>()) {
        // A top-level pop-up is placed by its offset from the window. A window at (100,100) with a
        // menu at (300,140) puts the menu at (224,64) on the canvas.
        if (popup->isWindow() && popup->isVisible())
            painter.drawPixmap(QPoint(24, 24) + popup->pos() - window.pos(), popup->grab());
    }
    return shot;
}

} // namespace

int main(int argc, char* argv[])
{
    QTKFontSubstitution::install();
    QApplication app(argc, argv);
    QTKTranslucentFallback::install();
    app.setFont(designFont(13));

    // The project and its style are initialised before any page is built, because the page
    // constructors read both.
    QInitProject::InitProject(nullptr);
    QInitCtrlStyle::InitProjectStyle();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("page"), QStringLiteral("The page to show (--list names them)."),
                      QStringLiteral("name"), QStringLiteral("controls")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("Name the pages, one a line, and exit.")});
    // The accepted languages come from the shipped language list; "en" is the default.
    const QStringList languages = QLanguageList::shipped().codes();
    parser.addOption({QStringLiteral("language"),
                      QStringLiteral("The interface language: %1.").arg(languages.join(QStringLiteral(", "))),
                      QStringLiteral("code"), QStringLiteral("en")});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Write a picture of the page and exit."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("from-screen"),
                      QStringLiteral("Take the picture from the screen, as the display shows it (X11).")});
    parser.addOption({QStringLiteral("check-labels"),
                      QStringLiteral("List the labels whose text does not fit, once the page shows, and exit "
                                     "(1 when there is one).")});
    parser.process(app);

    // --list prints the page names and exits with 0; an unknown page or language exits with 2
    // before anything is built.
    if (parser.isSet("list")) {
        for (const QString& name : galleryPageNames())
            std::printf("%s\n", qPrintable(name));
        return 0;
    }
    if (!galleryPageNames().contains(parser.value("page"))) {
        std::fprintf(stderr, "parlowe_gallery: no page \"%s\"; the pages: %s\n", qPrintable(parser.value("page")),
                     qPrintable(galleryPageNames().join(QStringLiteral(", "))));
        return 2;
    }
    if (!languages.contains(parser.value("language"))) {
        std::fprintf(stderr, "parlowe_gallery: no language \"%s\"; the languages: %s\n",
                     qPrintable(parser.value("language")), qPrintable(languages.join(QStringLiteral(", "))));
        return 2;
    }
    // The language is applied before any page is built, so every text a page sets is already
    // translated.
    useGalleryLanguage(parser.value("language"));

    std::function<bool(QWidget&)> writer;
    // When both --check-labels and --screenshot are given, the label check is used.
    if (parser.isSet("check-labels")) {
        const QString where = parser.value("page") + QLatin1Char(' ') + parser.value("language");
        writer = [where](QWidget& shown) {
            const QStringList cut = cutLabels(shown);
            for (const QString& label : cut)
                std::fprintf(stderr, "%s: cut label %s\n", qPrintable(where), qPrintable(label));
            // The writer returns true only when no label is cut, which the timer below turns into
            // exit code 0; any cut label gives 1.
            return cut.isEmpty();
        };
    } else if (parser.isSet("screenshot")) {
        const QString target = parser.value("screenshot");
        const bool fromScreen = parser.isSet("from-screen");
        // save() fails when the file cannot be written, which leads to the error message and exit
        // code 1 below.
        writer = [target, fromScreen](QWidget& shown) { return screenshotOf(shown, fromScreen).save(target); };
    }
    // Shell pages are tried first; -1 means the name is not a shell page, and any other value is
    // that page's exit code.
    const int shellResult = runShellGallery(parser.value("page"), parser.value("language"), writer);
    if (shellResult >= 0)
        return shellResult;

    // page is declared after app, so the page is destroyed before the QApplication when main
    // returns.
    QScopedPointer<QWidget> page;
    // Each builder returns nullptr for names it does not know, so the first match wins. Any name
    // nothing matches, including the default "controls", falls through to ControlsPage.
    if (QWidget* prompt = createPromptPage(parser.value("page")))
        page.reset(prompt);
    else if (QWidget* flowPage = createBackupFileFlowPage(parser.value("page")))
        page.reset(flowPage);
    else if (QWidget* backup = createBackupPage(parser.value("page")))
        page.reset(backup);
    else if (QWidget* backupList = createBackupListPage(parser.value("page")))
        page.reset(backupList);
    else if (QWidget* exportPage = createExportPage(parser.value("page")))
        page.reset(exportPage);
    else if (QWidget* transfer = createTransferPage(parser.value("page")))
        page.reset(transfer);
    else if (QWidget* browser = createBrowserPage(parser.value("page")))
        page.reset(browser);
    else if (QWidget* player = createPlayerPage(parser.value("page")))
        page.reset(player);
    else if (QWidget* preview = createPreviewPage(parser.value("page")))
        page.reset(preview);
    else if (parser.value("page") == QLatin1String("combo"))
        page.reset(createComboBoxPage());
    else if (parser.value("page") == QLatin1String("dialog"))
        page.reset(new SampleDialog);
    else if (parser.value("page") == QLatin1String("inputs"))
        page.reset(createInputsPage());
    else if (parser.value("page") == QLatin1String("messages"))
        page.reset(createMessageBoxPage());
    else if (parser.value("page") == QLatin1String("pictures"))
        page.reset(new PicturesPage);
    else if (parser.value("page") == QLatin1String("function"))
        page.reset(createFunctionPage());
    else if (parser.value("page") == QLatin1String("progress"))
        page.reset(createProgressPage());
    else if (QStringList{"unlock", "note", "busy"}.contains(parser.value("page")))
        page.reset(createFlowDialog(parser.value("page")));
    else if (parser.value("page") == QLatin1String("views"))
        page.reset(createViewsPage());
    else if (parser.value("page").startsWith(QLatin1String("category-")))
        page.reset(createCategoryViewPage(parser.value("page")));
    else if (parser.value("page").startsWith(QLatin1String("viewer")))
        page.reset(createMessageViewerPage(parser.value("page")));
    else if (parser.value("page") == QLatin1String("delegates"))
        page.reset(createDelegatesPage());
    else
        page.reset(new ControlsPage);
    page->show();

    // Without a writer, the page stays open until the user closes it.
    if (!writer)
        return app.exec();

    // A page that acts after it shows (moves the pointer, say) asks for more time.
    const QVariant delay = page->property("galleryScreenshotDelay");
    // A page can set galleryScreenshotDelay to ask for more time; otherwise the writer runs 200 ms
    // after the page shows. The lambda captures by reference, and those locals live until
    // app.exec() returns.
    QTimer::singleShot(delay.isValid() ? delay.toInt() : 200, [&]() {
        if (!writer(*page)) {
            if (parser.isSet("screenshot"))
                std::fprintf(stderr, "parlowe_gallery: cannot write %s\n", qPrintable(parser.value("screenshot")));
            // A failed writer exits with code 1.
            app.exit(1);
            return;
        }
        app.exit(0);
    });
    return app.exec();
}
