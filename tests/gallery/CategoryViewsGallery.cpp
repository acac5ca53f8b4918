#include "CategoryViewsGallery.h"

#include "QBaseDisplayWgt.h"
#include "QMediaToolWgt.h"
#include "ViewerBackup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

namespace {

int categoryOf(const QString& page)
{
    if (page.startsWith(QLatin1String("category-photos")))
        return 4;
    if (page == QLatin1String("category-videos"))
        return 8;
    if (page == QLatin1String("category-contacts"))
        return 2;
    return 32;
}

class CategoryViewPage : public QWidget
{
public:
    explicit CategoryViewPage(const QString& page)
    {
        resize(900, 560);
        QString error;
        if (!m_backup.load(m_folder.filePath("backup"), error)) {
            auto* reason = new QLabel(error, this);
            reason->move(20, 20);
            return;
        }
        const int category = categoryOf(page);
        m_view = QBaseDisplayWgt::DisplayWgtFactory(category, this);
        m_view->setGeometry(rect());
        m_view->showExportView(true);
        m_view->scanningSet();
        for (QTreeNode* node : m_backup.nodesOf(category))
            m_view->addDataNode(node);
        m_view->scanFinishedSet();
        if (auto* tool = m_view->findChild<QMediaToolWgt*>()) {
            if (page.endsWith(QLatin1String("-large")))
                emit tool->emitSizeModelChange(Wat_Browser::SizeLarge);
            else if (page.endsWith(QLatin1String("-small")))
                emit tool->emitSizeModelChange(Wat_Browser::SizeSmall);
        }
        // The thumbnails come from the worker thread.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    ~CategoryViewPage() override { delete m_view; }

private:
    QTemporaryDir m_folder;
    ViewerBackup m_backup;
    QBaseDisplayWgt* m_view = nullptr;
};

} // namespace

QWidget* createCategoryViewPage(const QString& page) { return new CategoryViewPage(page); }
