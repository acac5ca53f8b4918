/*
 * Loads the file lists of one app's data domain, and of its media domain when separate, over one
 * ContentFolder opened at the backup's folder.
 */
#include "ChatAppFiles.h"

#include "ArchiveSession.h"
#include "ChatAppCatalog.h"

namespace ravel {

bool ChatAppFiles::load(const ArchiveSession& session, const ChatApp& app)
{
    std::string databasePath;
    return session.findFile(app.dataDomain, app.databasePath, databasePath) && load(session, app, databasePath);
}

bool ChatAppFiles::load(const ArchiveSession& session, const ChatApp& app, const std::string& databasePath)
{
    // Set before loading, so media() returns the right domain even when a load fails.
    m_separateMedia = app.mediaDomain != nullptr;
    m_databasePath = databasePath;
    // Stops at the first failure; the media domain is loaded only when the app names one.
    return m_storage.open(session.folder()) && m_data.load(session, app.dataDomain, m_storage)
        && (!m_separateMedia || m_media.load(session, app.mediaDomain, m_storage));
}

void ChatAppFiles::readDatabasesThrough(ArchiveSession& session, const ReadStop& stop)
{
    m_data.readDatabasesThrough(session, stop);
}

} // namespace ravel
