#pragma once

#include "AppChoice.h"

#include <QSize>

// WhatsApp, as the page switcher would tell the pages of a flow.
inline AppChoice& galleryApp()
{
    static AppChoice app;
    return app;
}

// A page told of the app, at the size the flows give their pages.
template <class Page>
Page* attachedToGalleryApp(Page* page, AppChoice& app = galleryApp())
{
    app.attach(page);
    page->updateToChange();
    page->resize(QSize(1000, 640));
    return page;
}
