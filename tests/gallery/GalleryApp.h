#pragma once

#include "QTransferSubject.h"

#include <QSize>

// WhatsApp, as the page switcher would tell the pages of a flow.
class GalleryApp : public QTransferSubject
{
public:
    int appType() override { return 1; }
    int projectype() override { return 2; }

    static GalleryApp& instance()
    {
        static GalleryApp app;
        return app;
    }
};

// A page told of the app, at the size the flows give their pages.
template <class Page>
Page* attachedToGalleryApp(Page* page)
{
    GalleryApp::instance().attach(page);
    page->updateToChange();
    page->resize(QSize(1000, 640));
    return page;
}
