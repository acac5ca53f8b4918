/*
 * Builds the About card: product name, version, a visit line with a link, and the program icon
 * painted in m_iconRect. Two display styles set the fonts, colours, icon place and fixed size.
 * StyleFitted sizes the card from its labels and lays them out around the icon; the other style
 * uses a fixed 400 by 240 body with point-sized fonts. The visit mode chooses between a sentence
 * whose name is the link and a separate Visit label followed by the home address. Changing either
 * mode or style reruns the style pass, which ends in resetControlLocation.
 */
#include "QTKAboutDlg.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QTKBaseButton.h"
#include "QTKInitStyleManager.h"
#include "QTKProductSetting.h"
#include "QTKProjectPath.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QUrl>

namespace {

const char* const kShownVersion = "1.0.0";
const char* const kMakerSite = "https://www.corvane.com";
// The icon's place in the fixed style; the fitted style works out its own.
const QRect kFixedIconRect(50, 61, 70, 70);
constexpr int kFittedIconSide = 60;

QString resource(const char* relative)
{
    return QTKProjectPath::getResourcePath(QString::fromLatin1(relative));
}

// Starts from the label's own font, so only family, pixel size and weight change.
void fitFont(QLabel* label, const QString& family, int pixelSize, bool bold)
{
    QFont font = label->font();
    font.setFamily(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
}

void fitFontPoints(QLabel* label, int pointSize)
{
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
}

void colour(QLabel* label, const QColor& color)
{
    QInitCtrlStyle::InitPalette(label, color, QPalette::WindowText);
}

} // namespace

// m_iconRect starts at the fixed place and is worked out again whenever the fitted style is
// applied.
QTKAboutDlg::QTKAboutDlg(QWidget* parent)
    : QTKStandardDialog(parent)
    , m_homeAddress(QTKProductSetting::getProductHomeUrl())
    , m_companyName(QStringLiteral("Corvane"))
    , m_iconRect(kFixedIconRect)
{
    setObjectName(QStringLiteral("QTKAboutDlg"));
    // The controls are made before Init, whose style pass resizes and moves them.
    InitCtrl();
    Init();
    setStretchPolicy(StretchNone);
    // The icon loads last; paintEvent draws nothing while it is null.
    m_icon.load(resource("/image/common/icon600x600.png"));
}

void QTKAboutDlg::Init()
{
    QTKInitStyleManager::InitStyle(this, TK_UI::TKStyleDialog, QStringLiteral("TKABOUT_DLG"), QStringLiteral("About"));
    setDlgTitle(tr("About"));
    refreshShowStyle();
}

void QTKAboutDlg::InitCtrl()
{
    addCloseBtn(resource("/image/btn_close.png"), true);
    addMinBtn(resource("/image/btn_min.png"), true);
    addMaxBtn(resource("/image/btn_max.png"), true);
    connect(closeButton(), &QTKBaseButton::clicked, this, &QDialog::close);
    // A modal card of fixed size can be neither minimised nor maximised.
    minButton()->setEnabled(false);
    maxButton()->setEnabled(false);

    m_nameLabel = new QLabel(QStringLiteral("Corvane Parlowe"), this);
    m_nameLabel->setObjectName(QStringLiteral("labName"));
    m_versionLabel = new QLabel(QStringLiteral("%1 %2").arg(tr("Version"), QLatin1String(kShownVersion)), this);
    m_versionLabel->setObjectName(QStringLiteral("labVersion"));
    m_visitLabel = new QLabel(tr("Visit:"), this);
    m_visitLabel->setObjectName(QStringLiteral("labVisit"));
    // Sized to the advance of its text, so that the fitted layout can put the link 10 pixels after
    // its right edge.
    m_visitLabel->resize(m_visitLabel->fontMetrics().horizontalAdvance(m_visitLabel->text()), 21);
    m_linkLabel = new QLabel(this);
    m_linkLabel->setObjectName(QStringLiteral("labLink"));
    m_linkLabel->setTextFormat(Qt::RichText);
    m_linkLabel->setText(QStringLiteral("<a href = %1>%1</a>").arg(QLatin1String(kMakerSite)));
    connect(m_linkLabel, &QLabel::linkActivated, this, &QTKAboutDlg::OnClickHome);
}

void QTKAboutDlg::setShowVisitMode(VisitMode mode)
{
    m_visitMode = mode;
    refreshVisitMode();
}

void QTKAboutDlg::setShowStyle(ShowStyle style)
{
    m_showStyle = style;
    refreshShowStyle();
}

void QTKAboutDlg::OnClickHome(const QString&)
{
    QDesktopServices::openUrl(QUrl(m_homeAddress));
}

void QTKAboutDlg::refreshVisitMode()
{
    const QString accent = QTKInitStyleManager::getInstance()->projectPalette().accentColor.name();
    // In sentence mode the separate Visit label is hidden and the company name itself becomes the
    // anchor inside the translated sentence.
    if (m_visitMode == VisitSentence) {
        m_visitLabel->hide();
        const QString anchor = QStringLiteral("<a style='color: %1;' href = %2>%3</a>").arg(accent, QStringLiteral("4"), m_companyName);
        m_linkLabel->setText(tr("Visit %1 for more information.").arg(anchor));
    } else {
        m_visitLabel->show();
        // The address goes into href as it is and, escaped, as the text shown.
        m_linkLabel->setText(QStringLiteral("<style> a {text-decoration: 1} </style> <a style='color: %1;' href = %2> %3</a>")
                                 .arg(accent, m_homeAddress, m_homeAddress.toHtmlEscaped()));
    }
    // Sized before the style pass, so that the fitted width uses the new link width.
    m_linkLabel->adjustSize();
    refreshShowStyle();
}

void QTKAboutDlg::refreshShowStyle()
{
    const QMargins margins = getTransparentMg();
    const QProjectConfig* config = QProjectConfig::getProjectConfig();
    const QTKProjectPalette palette = QTKInitStyleManager::getInstance()->projectPalette();
    if (m_showStyle == StyleFitted) {
        const QString family = config->font().family();
        const int titleHeight = config->dlgTop();
        // The fitted icon sits 40 pixels in from the left and 30 below the title bar, inside the
        // transparent margins.
        m_iconRect = QRect(margins.left() + 40, margins.top() + titleHeight + 30, kFittedIconSide, kFittedIconSide);
        fitFont(m_versionLabel, family, 12, false);
        fitFont(m_linkLabel, family, 13, false);
        fitFont(m_visitLabel, family, 13, false);
        fitFont(m_nameLabel, family, 18, true);
        colour(m_nameLabel, palette.titleColor);
        colour(m_versionLabel, palette.hintColor);
        colour(m_visitLabel, palette.textColor);
        colour(m_linkLabel, palette.textColor);
        for (QLabel* label : {m_nameLabel, m_versionLabel, m_visitLabel, m_linkLabel})
            label->adjustSize();
        // The width is 80 plus the wider of name + 70 (the room beside the icon) and link: with no
        // margins, a 150-wide name and a 250-wide link give 80 + max(220, 250) = 330.
        const int width = margins.left() + margins.right() + 80 + qMax(m_nameLabel->width() + 70, m_linkLabel->width());
        // The height adds 151 to the title bar and the link: with no margins, 40 + 21 + 151 = 212.
        const int height = margins.top() + margins.bottom() + titleHeight + m_linkLabel->height() + 151;
        setFixedSize(width, height);
    } else {
        // The fixed body is 400 by 240, plus the transparent margins on each side.
        setFixedSize(QSize(400, 240) + QSize(margins.left() + margins.right(), margins.top() + margins.bottom()));
        m_iconRect = kFixedIconRect;
        for (QLabel* label : {m_nameLabel, m_versionLabel, m_visitLabel, m_linkLabel}) {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            fitFontPoints(label, label == m_nameLabel ? 15 : 13);
            colour(label, palette.textColor);
            label->adjustSize();
        }
        // The link gets a fixed box here, which replaces the size adjustSize gave it just before.
        m_linkLabel->setGeometry(120, 150, 171, 21);
    }
    resetControlLocation();
}

void QTKAboutDlg::resetControlLocation()
{
    QTKStandardDialog::resetControlLocation();
    // Returns while the labels do not exist yet, and in the fixed style, where the style pass
    // already placed the link.
    if (!m_nameLabel || m_showStyle != StyleFitted)
        return;
    const int gap = 10;
    const int block = m_nameLabel->height() + gap + m_versionLabel->height();
    // Centres name and version, 10 pixels apart, on the icon's height: a 60-high icon at top 100
    // with 24- and 16-high labels gives a block of 50 and a name top of 105.
    const int nameTop = m_iconRect.top() + (m_iconRect.height() - block) / 2;
    m_nameLabel->move(m_iconRect.right() + 10, nameTop);
    m_versionLabel->move(m_iconRect.right() + 10, m_nameLabel->geometry().bottom() + gap);
    m_visitLabel->move(m_iconRect.left(), m_iconRect.bottom() + 20);
    // isVisibleTo reflects the label's own hidden state, so in sentence mode the link starts under
    // the icon's left edge instead of after the hidden label.
    const int linkX = m_visitLabel->isVisibleTo(this) ? m_visitLabel->geometry().right() + 10 : m_iconRect.left();
    m_linkLabel->move(linkX, m_visitLabel->y());
}

void QTKAboutDlg::paintEvent(QPaintEvent* event)
{
    QTKStandardDialog::paintEvent(event);
    if (m_icon.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon is scaled to fit m_iconRect with its aspect ratio kept and is drawn from the
    // top-left corner, so a square icon fills a 70 by 70 rect.
    const QSize fitted = m_icon.size().scaled(m_iconRect.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(m_iconRect.topLeft(), fitted), m_icon);
}
