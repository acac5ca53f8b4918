/*
 * The export progress page: a fixed animation, titles that name the current app type, and two
 * notes. retranslateUi and updateToChange both go through updateTitles, so an app change refreshes
 * the titles without redoing the notes.
 */
#include "QExportProgressWgt.h"

#include "QAppNaming.h"
#include "QTKProjectPath.h"

QExportProgressWgt::QExportProgressWgt(QWidget* parent)
    : QBaseProgressWgt(parent)
{
    setMainImage(QTKProjectPath::getResourcePath("/image/MainWgt/Export/export_progress.gif"));
    retranslateUi();
}

// Only the progress goes back to zero; the titles stay as they are.
void QExportProgressWgt::resetView() { setProgress(0.0f); }

void QExportProgressWgt::retranslateUi()
{
    const QStringList notes = {
        tr("1. When there's a lot of data, it might take a while. Please be patient."),
        tr("2. Please do not exit the program."),
    };
    updateTitles();
    setMainNote(tr("Note:"));
    setNoteList(notes, 15);
    resetControlLocation();
}

void QExportProgressWgt::updateToChange() { updateTitles(); }

void QExportProgressWgt::updateTitles()
{
    // The app name is read from getAppType on every call, so both titles follow the current app.
    const QString app = appTypeName(getAppType());
    setMainTitle(tr("Exporting %1 data to computer, please wait...").arg(app));
    setProgressTitle(tr("Exporting %1 data to computer...").arg(app));
}
