/*
 * Picks a category's page writer: the format argument is ignored, and the HTML factory's writer is
 * returned.
 */
#include "QIBaseIOSRecovery.h"

#include "QBaseHtmlRecovery.h"

QIBaseIOSRecovery* QIBaseIOSRecovery::FormatRecoveryFactory(Wat_Ui::typeClassify category, int count,
                                                            Wat_Browser::RecoveryFormat)
{
    // Every export is HTML.
    return QBaseHtmlRecovery::htmlRecoveryFactory(category, count);
}
