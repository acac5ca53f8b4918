#include "ChatAppFiles.h"

#include "ArchiveSession.h"
#include "ChatAppCatalog.h"

namespace ravel {

bool ChatAppFiles::load(const ArchiveSession& session, const ChatApp& app)
{
    m_separateMedia = app.mediaDomain != nullptr;
    m_messageTable = app.messageTable;
    return session.findFile(app.dataDomain, app.databasePath, m_databasePath) && m_storage.open(session.folder())
        && m_data.load(session, app.dataDomain, m_storage)
        && (!m_separateMedia || m_media.load(session, app.mediaDomain, m_storage));
}

} // namespace ravel
