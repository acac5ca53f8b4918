/*
 * Resets by assigning a default request, then restoring the kept MD5.
 */
#include "QBaseDownloadInfo.h"

void QBaseDownloadInfo::reset()
{
    const QString keptMd5 = md5;
    *this = QBaseDownloadInfo();
    md5 = keptMd5;
}
