/*
 * Returns the gallery's page names as one fixed list, in the order written. Nothing here removes
 * duplicates or sorts. Names group by flow with variants after a dash, such as
 * backup-fail-disk-full or transfer-progress-70. Every export name that createExportPage checks,
 * from export-start-all to export-fail-damaged, appears here.
 */
#include "GalleryPages.h"

QStringList galleryPageNames()
{
    // A fresh list is built from these literals on each call, so callers may change their copy
    // freely.
    return {
        "controls", "combo", "delegates", "dialog", "inputs", "messages", "pictures", "views", "function", "progress",
        "unlock", "note", "busy", "toolbars", "mediabar-sort", "mediabar-size", "player-video", "player-paused",
        "player-voice", "prompts", "prompts-findmy", "prompts-unrecognized", "prompts-fulldisk", "prompts-steps",
        "mainmenu", "preferences", "preferences-languages", "about", "mainwindow-restore", "backup-start",
        "backup-password", "backup-password-wrong", "backup-progress", "backup-success", "backup-fail",
        "backup-fail-no-chats", "backup-fail-disk-full", "transfer-start", "transfer-progress-30",
        "transfer-progress-70", "transfer-success", "transfer-fail", "backup-list", "backup-list-tip",
        "backup-list-hover", "backup-list-damaged", "backup-list-empty", "preview", "preview-restore",
        "preview-scanning", "preview-no-space-long", "preview-decryption-failed", "preview-folder",
        "preview-folder-reading", "restore-list", "restore-start", "restore-progress-60", "restore-success",
        "restore-fail", "restore-fail-damaged", "export-start-from-preview", "export-start-all", "export-start", "export-start-line",
        "export-progress", "export-success", "export-fail", "export-fail-no-space", "export-fail-backup-gone",
        "export-fail-not-written", "export-fail-not-copied", "export-fail-damaged", "category-photos",
        "category-photos-large", "category-photos-small", "category-videos", "category-videos-player",
        "category-documents", "category-contacts", "viewer", "viewer-search", "viewer-starred", "viewer-empty",
        "viewer-filter",
    };
}
